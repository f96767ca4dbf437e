"use strict";

// Starting a server again after a crash: it waits for a backup or restore, a stop or removal in
// the pause cancels it, and the ten-minute window follows a clock the user cannot set back.
// Removing a server is refused while work on it runs.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const ROOT = fs.mkdtempSync(path.join(os.tmpdir(), "wb-restart-"));
process.env.WB_DOCUMENTS = path.join(ROOT, "Documents");
process.env.WB_USER_DATA = path.join(ROOT, "userData");
process.env.LOCALAPPDATA = path.join(ROOT, "Local");

const { mainModule } = require("./main-module");

// Starts and stops are only counted; taken before the modules below load them.
const serverProcess = mainModule("servers/server-process.js");
/** @type {string[]} */
const started = [];
serverProcess.startServer = (s) => void started.push(s.id);
serverProcess.stopServer = async () => {};
const { limits } = mainModule("platform/limits.js");
limits.crashRestartBusyMs = 3 * limits.crashRestartDelayMs;
const { settings } = mainModule("servers/settings.js");
const { runtimeOf, existingRuntime, serverEvents } = mainModule("servers/runtimes.js");
const crashRestart = mainModule("servers/crash-restart.js");
const { stopWithWarning } = mainModule("servers/user-stop.js");
const { removeServer } = mainModule("app/server-edits.js");
crashRestart.watchForCrashes();

const MINUTE = 60 * 1000;
/** @param {string} id */
function server(id) {
  const s = { id, name: id, folder: path.join(ROOT, id), software: "vanilla", gameVersion: "1.20.1", build: null, jar: "server.jar", memoryMb: 1024, javaPath: "", domainLabel: "", firewall: false, createdAt: "" };
  settings.servers.push(s);
  return s;
}
const crash = (/** @type {any} */ s) => serverEvents.emit("ended", s, { unrequested: true, cameUp: true, lastLines: [] });
/** @param {import("node:test").TestContext} t @param {number} times */
function pauses(t, times) {
  for (let i = 0; i < times; i++) t.mock.timers.tick(limits.crashRestartDelayMs);
}

test("a restart waits while a backup or restore runs, and past the limit says it did not restart", (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  const waits = server("waits");
  crash(waits);
  runtimeOf(waits.id).busy = "복원";
  pauses(t, 2);
  assert.deepEqual(started, [], "not during the restore");
  runtimeOf(waits.id).busy = "";
  pauses(t, 1);
  assert.deepEqual(started, [waits.id], "started once the restore ended");

  const givesUp = server("gives-up");
  crash(givesUp);
  const rt = runtimeOf(givesUp.id);
  rt.busy = "백업";
  pauses(t, 5);
  assert.match(rt.lastError, /백업 작업이 끝나지 않아 서버를 다시 시작하지 않았습니다/);
  assert.ok(rt.log.some((l) => l.includes("다시 시작하지 않았습니다")));
  rt.busy = "";
  pauses(t, 5);
  assert.deepEqual(started, [waits.id], "no late start after giving up");
});

test("Stop clicked or the server removed during the pause cancels the restart", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  started.length = 0;
  const stopped = server("stopped");
  crash(stopped);
  await stopWithWarning(stopped);
  const removed = server("removed");
  crash(removed);
  assert.deepEqual(await removeServer(removed, {}), { removed: true, folder: removed.folder });
  pauses(t, 1);
  assert.deepEqual(started, []);
  assert.equal(existingRuntime(removed.id), undefined, "nothing of the removed server comes back");
});

test("crashes leave the ten-minute window by elapsed time even when the PC's clock is set back", (t) => {
  t.mock.timers.enable({ apis: ["setTimeout", "Date"], now: new Date("2030-01-01T12:00:00Z") });
  let elapsed = 0;
  t.mock.method(performance, "now", () => elapsed);
  const advance = (/** @param {number} ms */ ms) => {
    elapsed += ms;
    t.mock.timers.tick(ms);
  };
  const s = server("clock-back");
  const rt = runtimeOf(s.id);
  for (const n of [1, 2, 3]) {
    crash(s);
    assert.match(rt.log[rt.log.length - 1], new RegExp(`${n}번째`));
    advance(MINUTE);
  }
  t.mock.timers.setTime(Date.now() - 60 * MINUTE);
  advance(limits.crashWindowMs);
  crash(s);
  assert.match(rt.log[rt.log.length - 1], /다시 시작합니다\(10분 안에 1번째\)/);
});

test("the pause is a state of its own: it counts down, goes when cancelled or unticked, and the restart says a crash came first", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout", "Date"], now: new Date("2030-01-01T12:00:00Z") });
  started.length = 0;
  const { updateServer } = mainModule("app/server-edits.js");
  const { publicServer } = mainModule("app/window-state.js");
  const cases = [
    ["cancelled", (/** @type {any} */ s) => crashRestart.cancelRestart(s)],
    ["restart unticked", (/** @type {any} */ s) => updateServer(s, { crashRestart: false })],
  ];
  for (const [how, cancel] of cases) {
    const s = server(`pause-${how}`);
    crash(s);
    const shown = await publicServer(s);
    assert.equal(shown.restartAt, Date.now() + limits.crashRestartDelayMs, how);
    assert.equal(shown.lastError, "", `${how}: no error beside the countdown`);
    await cancel(s);
    assert.equal((await publicServer(s)).restartAt, null, how);
    pauses(t, 2);
    assert.deepEqual(started, [], `${how}: no restart`);
  }
  const back = server("comes-back");
  crash(back);
  const crashedAt = Date.now();
  pauses(t, 1);
  assert.deepEqual(started, [back.id]);
  const after = await publicServer(back);
  assert.deepEqual([after.restartAt, after.crashedAt], [null, crashedAt], "the card can say when it crashed");
});

test("a server is not taken off the list while a restore or version change runs on it", async () => {
  const s = server("busy");
  const rt = runtimeOf(s.id);
  for (const busy of ["복원", "버전 바꾸기"]) {
    rt.busy = busy;
    await assert.rejects(removeServer(s, {}), { message: `${busy} 작업 중인 서버는 목록에서 뺄 수 없습니다. 작업이 끝난 뒤 다시 시도하세요.` });
    assert.ok(settings.servers.includes(s));
    assert.equal(existingRuntime(s.id), rt);
  }
});
