"use strict";

// A scheduled restart of the game-server fake: the warnings reach the game, the server saves
// and stops as asked (never counted or restarted as a crash) and runs again as a new process.

process.env.TZ = "Asia/Seoul";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const ROOT = fs.mkdtempSync(path.join(os.tmpdir(), "wb-restart-at-"));
process.env.WB_DOCUMENTS = path.join(ROOT, "Documents");
process.env.WB_USER_DATA = path.join(ROOT, "userData");
process.env.LOCALAPPDATA = path.join(ROOT, "Local");

const { mainModule } = require("./main-module");
const { withJava, listedFakeServer, fakeCommands, until } = require("../lib/listed-fake-server");

const { limits } = mainModule("platform/limits.js");
Object.assign(limits, { scheduleCheckMs: 50, crashRestartDelayMs: 100, stopWarningMs: 0 });
const { settings } = mainModule("servers/settings.js");
const { runtimeOf, serverEvents } = mainModule("servers/runtimes.js");
const { startServer, stopServer } = mainModule("servers/server-process.js");
const { watchForCrashes, stopRestarts } = mainModule("servers/crash-restart.js");
const schedule = mainModule("care/server-schedule.js");

test("a scheduled restart warns in the game, stops as asked and starts a new process", withJava, async (t) => {
  // Only the PC's clock is the test's; the game and the checks run in real time.
  t.mock.timers.enable({ apis: ["Date"], now: new Date("2030-01-01T03:58:30+09:00") });
  watchForCrashes();
  schedule.watchServerSchedules();
  t.after(() => {
    stopRestarts();
    schedule.stopServerSchedules();
  });
  /** @type {boolean[]} */
  const ends = [];
  serverEvents.on("ended", (/** @type {any} */ _s, /** @type {{ unrequested: boolean }} */ end) => ends.push(end.unrequested));

  const s = listedFakeServer(settings, ROOT, "restarts", 23000 + (process.pid % 20000));
  const rt = runtimeOf(s.id);
  startServer(s);
  await until(() => rt.status === "running", "Done");
  const firstPid = rt.proc?.pid;
  const warnings = ["곧 재시작 (10분)", "곧 재시작 (5분)", "곧 재시작 (1분)"];
  schedule.setServerSchedule(s, { restart: { mode: "daily", at: "04:00", everyHours: 24, skipWhenPlayers: false, warnings }, commands: [] });
  await until(() => fakeCommands(s.folder).includes("say 곧 재시작 (5분)"), "the nearest warning");
  t.mock.timers.setTime(new Date("2030-01-01T03:59:10+09:00").getTime());
  await until(() => fakeCommands(s.folder).includes("say 곧 재시작 (1분)"), "the last warning");
  t.mock.timers.setTime(new Date("2030-01-01T04:00:00+09:00").getTime());
  await until(() => rt.status === "running" && rt.proc?.pid !== firstPid, "the new process");

  assert.deepEqual(fakeCommands(s.folder).filter((c) => !c.startsWith("rcon:")), ["say 곧 재시작 (5분)", "say 곧 재시작 (1분)", "stop"], "a late first check gives only the nearest warning");
  assert.deepEqual(ends, [false], "the end was asked for");
  assert.ok(!rt.log.some((l) => l.includes("예기치 않게")), "nothing about a crash");
  await until(() => schedule.serverSchedule(s).nextRestartAt === "2030-01-01T19:00:00.000Z", "the next day's restart");
  await stopServer(s);
});
