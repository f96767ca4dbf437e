"use strict";

// Scheduled backups under a controlled clock: the schedule fires while the server runs, a backup at
// a requested stop when chosen, retention after each success, and nothing deleted after a failure.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const ROOT = fs.mkdtempSync(path.join(os.tmpdir(), "wb-schedule-"));
process.env.WB_DOCUMENTS = path.join(ROOT, "Documents");
process.env.WB_USER_DATA = path.join(ROOT, "userData");
process.env.LOCALAPPDATA = path.join(ROOT, "Local");

const { mainModule } = require("./main-module");
const { listedServer } = require("../lib/world-fixture");

const HOUR = 60 * 60 * 1000;

test("the schedule backs up every N hours while running, prunes after success only, and once at a requested stop", async (t) => {
  t.mock.timers.enable({ apis: ["setInterval", "Date"], now: new Date("2030-01-01T00:00:00Z") });
  const { settings } = mainModule("servers/settings.js");
  const { runtimeOf, serverEvents } = mainModule("servers/runtimes.js");
  const { listBackups, backupServer } = mainModule("worlds/backups.js");
  const { limits } = mainModule("platform/limits.js");
  const schedule = mainModule("worlds/backup-schedule.js");
  schedule.watchBackupSchedule();

  const s = listedServer(settings, ROOT, "scheduled-server", "정기 백업 서버");
  const rt = runtimeOf(s.id);

  const immediate = () => new Promise((r) => setImmediate(r));
  /** Waits for the next scheduled backup to finish, however it went. */
  const nextRun = async (before) => {
    for (let i = 0; schedule.backupSchedule(s).last === before; i++) {
      if (i > 200000) throw new Error("no scheduled backup finished");
      await immediate();
    }
  };
  /** Moves the clock on; by default a backup is due and waited for. */
  const advance = async (ms, { backs = true } = {}) => {
    const before = schedule.backupSchedule(s).last;
    t.mock.timers.tick(ms);
    if (backs) await nextRun(before);
    else for (let i = 0; i < 50; i++) await immediate();
  };
  const names = async () => (await listBackups(s)).map((b) => b.name);

  assert.deepEqual(schedule.setBackupSchedule(s, { everyHours: 2, onStop: false, keep: 2, maxTotalMb: 0 }).nextAt, null, "not due while stopped");
  // The server runs (a stand-in process: the schedule only asks whether one is there).
  rt.proc = /** @type {any} */ ({});
  serverEvents.emit("started", s, { memoryMb: 1024 });
  assert.equal(schedule.backupSchedule(s).nextAt, "2030-01-01T02:00:00.000Z");

  await advance(2 * HOUR - limits.backupCheckMs, { backs: false });
  assert.deepEqual(await names(), [], "not before the time");
  const { name: manual } = await backupServer(s);
  await advance(limits.backupCheckMs);
  const first = schedule.backupSchedule(s);
  assert.equal(first.automatic.length, 1);
  assert.equal(first.nextAt, "2030-01-01T04:00:00.000Z");

  await advance(2 * HOUR);
  await advance(2 * HOUR);
  let info = schedule.backupSchedule(s);
  assert.equal(info.automatic.length, 2, "keeps the newest two automatic backups");
  assert.deepEqual((await names()).sort(), [...info.automatic, manual].sort(), "the oldest automatic one went, the user's own stayed");

  await t.test("from an hour after the start, once a day, the newest backup is read back and a damaged world reported", async () => {
    // The listed server's level.dat is not the game's compressed format.
    const check = schedule.backupSchedule(s).lastCheck;
    assert.equal(check.ok, false);
    assert.match(check.message, /level\.dat의 압축을 풀 수 없습니다: world\/level\.dat/);
    await advance(2 * HOUR);
    assert.equal(schedule.backupSchedule(s).lastCheck.at, check.at, "not again within the day");
    info = schedule.backupSchedule(s);
  });

  await t.test("a pinned backup outlives the retention", async () => {
    const pinned = info.automatic[0];
    await schedule.pinBackup(s, { name: pinned, pinned: true });
    await advance(2 * HOUR);
    await advance(2 * HOUR);
    info = schedule.backupSchedule(s);
    assert.ok((await names()).includes(pinned));
    assert.deepEqual(info.pinned, [pinned]);
    assert.equal(info.automatic.length, 3, "two newest and the pinned one");
  });

  await t.test("a failed backup deletes nothing", async () => {
    // Down to one automatic backup: a prune now would have something to delete.
    schedule.setBackupSchedule(s, { everyHours: 2, onStop: false, keep: 1, maxTotalMb: 0 });
    const before = await names();
    fs.renameSync(s.folder, s.folder + ".away");
    await advance(2 * HOUR);
    for (let i = 0; i < 500; i++) await immediate();
    const last = schedule.backupSchedule(s).last;
    assert.equal(last.ok, false);
    assert.match(last.message, /서버 폴더가 없습니다/);
    assert.deepEqual(await names(), before);
    fs.renameSync(s.folder + ".away", s.folder);
  });

  await t.test("a requested stop takes one backup when chosen; a crash or a server that never finished starting none", async () => {
    schedule.setBackupSchedule(s, { everyHours: 0, onStop: true, keep: 10, maxTotalMb: 0 });
    assert.equal(schedule.backupSchedule(s).nextAt, null, "every 0 hours is off");
    const count = (await names()).length;
    rt.proc = null;
    serverEvents.emit("ended", s, { unrequested: true, cameUp: true, lastLines: [] });
    serverEvents.emit("ended", s, { unrequested: false, cameUp: false, lastLines: [] });
    for (let i = 0; i < 50; i++) await immediate();
    assert.equal((await names()).length, count, "no backup after a crash, nor after a start that never came up");
    t.mock.timers.tick(1000);
    const before = schedule.backupSchedule(s).last;
    serverEvents.emit("ended", s, { unrequested: false, cameUp: true, lastLines: [] });
    await nextRun(before);
    assert.equal((await names()).length, count + 1);
    assert.equal(schedule.backupSchedule(s).last.ok, true);
  });

  await t.test("a server running outside the app gets no schedule: its backups could only fail", () => {
    const outside = { ...s, id: "outside-server", name: "앱 밖 서버" };
    settings.servers.push(outside);
    runtimeOf(outside.id).outside = /** @type {any} */ ({ pid: 4242 });
    assert.equal(schedule.setBackupSchedule(outside, { everyHours: 1, onStop: false, keep: 1, maxTotalMb: 0 }).nextAt, null);
    t.mock.timers.tick(2 * HOUR);
    assert.equal(schedule.backupSchedule(outside).last, null);
  });

  await t.test("once the app quits no backup falls due while the servers stop", async () => {
    schedule.setBackupSchedule(s, { everyHours: 1, onStop: false, keep: 10, maxTotalMb: 0 });
    rt.proc = /** @type {any} */ ({});
    serverEvents.emit("started", s, { memoryMb: 1024 });
    const before = await names();
    schedule.stopBackupSchedule();
    await advance(3 * HOUR, { backs: false });
    assert.deepEqual(await names(), before);
    assert.equal(schedule.backupSchedule(s).nextAt, null);
    rt.proc = null;
  });

  await t.test("a server taken off the list leaves no schedule behind", async () => {
    assert.notEqual(schedule.backupSchedule(s).last, null);
    await mainModule("app/server-edits.js").removeServer(s, {});
    assert.equal(schedule.backupSchedule(s).last, null);
  });

  await t.test("bad schedules are refused", () => {
    for (const bad of [{ everyHours: 169, onStop: false, keep: 1, maxTotalMb: 0 }, { everyHours: 1, onStop: false, keep: 0, maxTotalMb: 0 }, { everyHours: 1, onStop: "yes", keep: 1, maxTotalMb: 0 }]) {
      assert.throws(() => schedule.setBackupSchedule(s, bad));
    }
  });
});
