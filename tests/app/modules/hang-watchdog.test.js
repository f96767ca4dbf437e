"use strict";

// The hang watchdog against the game-server fake: a server slow to load its world is not hung;
// one that stops answering while its process lives is shown hung, ended, counted like a crash
// and started again; with crash restart off, or left running by an ended app (asked over its remote
// console), it is only shown hung until it answers again.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const ROOT = fs.mkdtempSync(path.join(os.tmpdir(), "wb-hang-"));
process.env.WB_DOCUMENTS = path.join(ROOT, "Documents");
process.env.WB_USER_DATA = path.join(ROOT, "userData");
process.env.LOCALAPPDATA = path.join(ROOT, "Local");

const { mainModule } = require("./main-module");
const { setFakeBehaviour } = require("../lib/java");
const { withJava, listedFakeServer, until } = require("../lib/listed-fake-server");

const MINUTE = 60 * 1000;
const { limits } = mainModule("platform/limits.js");
Object.assign(limits, { hangCheckMs: 50, crashRestartDelayMs: 100, rconMs: 2000 });
const { settings } = mainModule("servers/settings.js");
// The user has let the app turn the game's remote console on.
settings.remoteConsoleConsent = true;
const { runtimeOf } = mainModule("servers/runtimes.js");
const { startServer, stopServer } = mainModule("servers/server-process.js");
const { watchForHangs, stopHangWatch } = mainModule("care/hang-watchdog.js");
const { watchForCrashes, stopRestarts } = mainModule("servers/crash-restart.js");

test("a slow start is not a hang; silence past the bound is, and the server is ended, counted and started again", withJava, async (t) => {
  // Elapsed time is the test's to move: minutes pass in an instant.
  let elapsed = 0;
  t.mock.method(performance, "now", () => elapsed);
  const port = 21000 + (process.pid % 20000);
  watchForHangs();
  watchForCrashes();
  t.after(() => {
    stopHangWatch();
    stopRestarts();
  });

  const s = listedFakeServer(settings, ROOT, "hangs", port);
  s.hangMinutes = 2;
  const rt = runtimeOf(s.id);
  setFakeBehaviour(s.folder, { "start-delay-ms": 1500 });
  startServer(s);
  const firstPid = rt.proc?.pid;
  await until(() => rt.status === "starting", "the start");
  // Ten minutes of loading the world pass before its "Done".
  elapsed += 10 * MINUTE;
  await until(() => rt.status === "running", "Done");
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(rt.hungSince, null, "loading the world is not a hang");

  elapsed += MINUTE;
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(rt.hungSince, null, "a running server that answers is not hung");

  setFakeBehaviour(s.folder, { hang: true });
  // An answer to a question already on its way counts; the next ones go unanswered.
  await new Promise((r) => setTimeout(r, 300));
  elapsed += MINUTE;
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(rt.hungSince, null, "within the bound");
  elapsed += MINUTE + 1;
  await until(() => rt.log.some((l) => l.includes("응답 없는 서버 프로세스를 끝냅니다")), "the hang");
  setFakeBehaviour(s.folder, {});
  const notice = () => rt.log.find((l) => l.includes("서버가 응답하지 않아 끝냈고"));
  await until(() => !!notice(), "the restart's notice");
  assert.match(/** @type {string} */ (notice()), /10분 안에 1번째/, "counted like a crash");
  assert.ok(!rt.log.some((l) => l.includes("서버가 다시 대답합니다")), "the end of the process is no answer");
  await until(() => rt.status === "running" && rt.proc?.pid !== firstPid, "the restarted server");
  assert.equal(rt.hungSince, null, "the new process is not hung");
  await stopServer(s);
});

test("with crash restart off a hang is only shown, and clears when the server answers again", withJava, async (t) => {
  let elapsed = 0;
  t.mock.method(performance, "now", () => elapsed);
  watchForHangs();
  t.after(stopHangWatch);
  const s = listedFakeServer(settings, ROOT, "shown", 22000 + (process.pid % 20000));
  s.hangMinutes = 2;
  s.crashRestart = false;
  const rt = runtimeOf(s.id);
  startServer(s);
  await until(() => rt.status === "running", "Done");
  await new Promise((r) => setTimeout(r, 200));
  setFakeBehaviour(s.folder, { hang: true });
  const pid = rt.proc?.pid;
  await new Promise((r) => setTimeout(r, 300));
  elapsed += 2 * MINUTE + 1;
  await until(() => rt.hungSince !== null, "the hang");
  assert.equal(rt.proc?.pid, pid, "the process is left alone");
  setFakeBehaviour(s.folder, {});
  await until(() => rt.hungSince === null, "the answer");
  assert.ok(rt.log.some((l) => l.includes("서버가 다시 대답합니다")));
  await stopServer(s);
});

test("a server an ended app left running is asked over its remote console, and a hang is only shown", withJava, async (t) => {
  let elapsed = 0;
  t.mock.method(performance, "now", () => elapsed);
  watchForHangs();
  t.after(stopHangWatch);
  const s = listedFakeServer(settings, ROOT, "left", 25000 + (process.pid % 20000));
  s.hangMinutes = 2;
  const rt = runtimeOf(s.id);
  startServer(s);
  await until(() => rt.status === "running", "Done");
  const pid = /** @type {number} */ (rt.proc?.pid);
  t.after(() => process.kill(pid));
  // As the next run of the app finds it: no console, only the record of its start.
  Object.assign(rt, { outside: { pid, startedAt: Date.now(), rconPort: rt.rconPort }, proc: null, rconPort: null, status: "outside" });
  await new Promise((r) => setTimeout(r, 300));
  elapsed += 2 * MINUTE + 1;
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(rt.hungSince, null, "it answers over the remote console");
  setFakeBehaviour(s.folder, { hang: true });
  // An answer to a question already on its way counts; the next ones go unanswered.
  await new Promise((r) => setTimeout(r, 300));
  elapsed += 2 * MINUTE + 1;
  await until(() => rt.hungSince !== null, "the hang");
  assert.ok(rt.log.some((l) => l.includes("대답하지 않습니다(응답 없음)")));
  assert.ok(!rt.log.some((l) => l.includes("서버 프로세스를 끝냅니다")), "not ended: the app cannot start it again");
  setFakeBehaviour(s.folder, {});
  await until(() => rt.hungSince === null, "the answer");
});
