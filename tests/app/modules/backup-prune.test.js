"use strict";

// The retention's deletions take seconds each: a pin and a new backup added meanwhile survive them.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const ROOT = fs.mkdtempSync(path.join(os.tmpdir(), "wb-prune-"));
process.env.WB_DOCUMENTS = path.join(ROOT, "Documents");
process.env.WB_USER_DATA = path.join(ROOT, "userData");
process.env.LOCALAPPDATA = path.join(ROOT, "Local");

const { mainModule } = require("./main-module");
const { listedServer } = require("../lib/world-fixture");

test("a backup pinned and one added while the retention deletes are kept, and so are their names", async () => {
  const backups = mainModule("worlds/backups.js");
  // Held at its first deletion until the test has pinned and added; taken before the schedule loads it.
  const deleteBackup = backups.deleteBackup;
  let reached = () => {};
  const deleting = new Promise((r) => (reached = r));
  let release = () => {};
  const released = new Promise((r) => (release = r));
  backups.deleteBackup = async (/** @type {any} */ s, /** @type {string} */ name) => {
    reached();
    await released;
    return deleteBackup(s, name);
  };
  const { settings } = mainModule("servers/settings.js");
  const { serverEvents } = mainModule("servers/runtimes.js");
  const schedule = mainModule("worlds/backup-schedule.js");
  schedule.watchBackupSchedule();

  const s = listedServer(settings, ROOT, "pruned-server", "정리 서버");
  schedule.setBackupSchedule(s, { everyHours: 0, onStop: true, keep: 1, maxTotalMb: 0 });
  const { name: oldest } = await backups.backupServer(s);
  const { name: older } = await backups.backupServer(s);
  s.automaticBackups = [oldest, older];

  serverEvents.emit("ended", s, { unrequested: false, cameUp: true, lastLines: [] });
  await deleting;
  await schedule.pinBackup(s, { name: older, pinned: true });
  const { name: added } = await backups.backupServer(s);
  s.automaticBackups = [...s.automaticBackups, added];
  release();
  await schedule.finishScheduledBackups();

  const onDisk = (await backups.listBackups(s)).map((b) => b.name);
  const info = schedule.backupSchedule(s);
  const made = info.automatic.find((n) => ![oldest, older, added].includes(n));
  assert.ok(made, "this run's backup is listed");
  assert.deepEqual(onDisk.sort(), [older, made, added].sort(), "only the oldest went");
  assert.deepEqual(info.pinned, [older]);
  assert.deepEqual(info.automatic, [older, made, added]);
});
