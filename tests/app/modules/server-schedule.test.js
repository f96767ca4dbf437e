"use strict";

// Scheduled restarts and console commands under a controlled clock on a Korean PC's local time:
// the three warnings, a day skipped while players are on, and times missed while the PC slept
// run once; commands wait for a backup and run once after a sleep.

process.env.TZ = "Asia/Seoul";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const ROOT = fs.mkdtempSync(path.join(os.tmpdir(), "wb-care-schedule-"));
process.env.WB_DOCUMENTS = path.join(ROOT, "Documents");
process.env.WB_USER_DATA = path.join(ROOT, "userData");
process.env.LOCALAPPDATA = path.join(ROOT, "Local");

const { mainModule } = require("./main-module");
const { listedServer } = require("../lib/world-fixture");

/** What reached the server, with the local time it happened at. @type {string[]} */
const events = [];
const clock = () => new Date().toTimeString().slice(0, 8);
/** @type {string[]} */
let online = [];

// The server's process is played here; taken before the schedule loads them.
const serverProcess = mainModule("servers/server-process.js");
const { runtimeOf } = mainModule("servers/runtimes.js");
const running = (/** @type {any} */ s) => Object.assign(runtimeOf(s.id), { proc: {}, status: "running", startedAt: Date.now() });
serverProcess.sendRaw = (s, line) => void events.push(`${clock()} ${line}`);
serverProcess.sendCommand = (s, line) => {
  if (runtimeOf(s.id).busy) throw new Error("지금은 백업 중입니다.");
  events.push(`${clock()} command ${line}`);
};
serverProcess.stopServer = async (s) => {
  events.push(`${clock()} stop`);
  Object.assign(runtimeOf(s.id), { proc: null, status: "stopped" });
};
serverProcess.startServer = (s) => {
  events.push(`${clock()} start`);
  running(s);
};
mainModule("servers/players.js").onlinePlayers = () => ({ running: true, names: online });
const { limits } = mainModule("platform/limits.js");
const { settings } = mainModule("servers/settings.js");
const schedule = mainModule("care/server-schedule.js");

const MINUTE = 60 * 1000;
const WARNINGS = ["10분 뒤 재시작", "5분 뒤 재시작", "1분 뒤 재시작"];
const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};
/** @param {import("node:test").TestContext} t @param {number} ms */
async function advance(t, ms) {
  for (let left = ms; left > 0; left -= limits.scheduleCheckMs) {
    t.mock.timers.tick(Math.min(left, limits.scheduleCheckMs));
    await settle();
  }
}
/** @param {string} at "YYYY-MM-DDTHH:MM" in Korean time */
const kst = (at) => new Date(`${at}:00+09:00`);
/** The schedule's check runs on this test's clock. @param {import("node:test").TestContext} t @param {string} at */
function startClock(t, at) {
  t.mock.timers.enable({ apis: ["setInterval", "Date"], now: kst(at) });
  settings.servers = [];
  events.length = 0;
  schedule.watchServerSchedules();
}

test("a daily restart warns at 10, 5 and 1 minutes, skips a day with players on, and runs once after a sleep", async (t) => {
  startClock(t, "2030-01-01T03:40");
  const s = listedServer(settings, ROOT, "daily", "매일 재시작");
  running(s);
  const plan = schedule.setServerSchedule(s, { restart: { mode: "daily", at: "04:00", everyHours: 24, skipWhenPlayers: true, warnings: WARNINGS }, commands: [] });
  assert.equal(plan.nextRestartAt, "2029-12-31T19:00:00.000Z", "04:00 on the PC's clock");

  await advance(t, 21 * MINUTE);
  assert.deepEqual(events, ["03:50:00 say 10분 뒤 재시작", "03:55:00 say 5분 뒤 재시작", "03:59:00 say 1분 뒤 재시작", "04:00:00 stop", "04:00:00 start"]);
  assert.ok(runtimeOf(s.id).log.some((l) => l.includes("예약된 재시작으로 서버를 다시 시작했습니다")));

  await t.test("players on the next day: no warning and no restart", async () => {
    events.length = 0;
    online = ["Steve"];
    await advance(t, 24 * MINUTE * 60);
    assert.deepEqual(events, []);
    assert.ok(runtimeOf(s.id).log.some((l) => l.includes("접속한 사람이 있어 예약된 재시작을 건너뜁니다")));
    online = [];
  });

  await t.test("asleep over two restart times: woken, one warning and one restart a minute later", async () => {
    events.length = 0;
    // Asleep from 03:00 on 3 January to 09:00 on 5 January: no timer runs meanwhile.
    t.mock.timers.setTime(kst("2030-01-03T03:00").getTime());
    await advance(t, limits.scheduleCheckMs);
    t.mock.timers.setTime(kst("2030-01-05T09:00").getTime());
    await advance(t, 10 * MINUTE);
    assert.deepEqual(events, ["09:00:15 say 1분 뒤 재시작", "09:01:15 stop", "09:01:15 start"]);
    assert.equal(schedule.serverSchedule(s).nextRestartAt, "2030-01-05T19:00:00.000Z", "then 04:00 the next day");
  });
});

test("a restart every N hours counts from the server's start", async (t) => {
  startClock(t, "2030-03-01T12:00");
  const s = listedServer(settings, ROOT, "every", "여섯 시간마다");
  running(s);
  schedule.setServerSchedule(s, { restart: { mode: "every", at: "04:00", everyHours: 6, skipWhenPlayers: false, warnings: WARNINGS }, commands: [] });
  await advance(t, 12 * 60 * MINUTE);
  assert.deepEqual(events.filter((e) => !e.includes(" say ")), ["18:00:00 stop", "18:00:00 start", "00:00:00 stop", "00:00:00 start"]);
});

test("scheduled commands run at their times, wait for a backup, and run once after a sleep", async (t) => {
  startClock(t, "2030-02-01T11:00");
  const s = listedServer(settings, ROOT, "commands", "명령");
  running(s);
  schedule.setServerSchedule(s, {
    restart: { mode: "off", at: "04:00", everyHours: 24, skipWhenPlayers: false, warnings: WARNINGS },
    commands: [
      { command: "/save-all", mode: "every", everyMinutes: 30 },
      { command: "say 점심 시간입니다", mode: "daily", at: "12:00" },
    ],
  });
  await advance(t, 60 * MINUTE);
  assert.deepEqual(events, ["11:30:00 command save-all", "12:00:00 command save-all", "12:00:00 command say 점심 시간입니다"]);

  events.length = 0;
  const rt = runtimeOf(s.id);
  rt.busy = "백업";
  await advance(t, 31 * MINUTE);
  assert.deepEqual(events, [], "not while a backup has saving off");
  rt.busy = "";
  await advance(t, limits.scheduleCheckMs);
  assert.deepEqual(events, ["12:31:15 command save-all"]);

  events.length = 0;
  t.mock.timers.setTime(kst("2030-02-03T08:00").getTime());
  await advance(t, limits.scheduleCheckMs);
  assert.deepEqual(events, ["08:00:15 command save-all", "08:00:15 command say 점심 시간입니다"], "each once");
});

test("what the window sends is checked", () => {
  const s = listedServer(settings, ROOT, "checked", "검사");
  const off = { mode: "off", at: "04:00", everyHours: 24, skipWhenPlayers: false, warnings: WARNINGS };
  const cases = [
    [{ restart: { ...off, at: "24:00" }, commands: [] }, /재시작 시각은 00:00부터 23:59/],
    [{ restart: { ...off, everyHours: 0 }, commands: [] }, /재시작 간격\(시간\)은 1부터 168/],
    [{ restart: { ...off, warnings: ["a", "b"] }, commands: [] }, /잘못된 요청/],
    [{ restart: { ...off, warnings: ["a", "b\nop Mallory", "c"] }, commands: [] }, /5분 전 알림에 쓸 수 없는 글자/],
    [{ restart: off, commands: [{ command: "say hi\nop Mallory", mode: "every", everyMinutes: 5 }] }, /예약 명령에 쓸 수 없는 글자/],
    [{ restart: off, commands: [{ command: "/stop", mode: "daily", at: "03:00" }] }, /서버를 끄는 명령은 예약할 수 없습니다/],
    [{ restart: off, commands: [{ command: "save-all", mode: "every", everyMinutes: 0 }] }, /명령 간격\(분\)은 1부터 1440/],
    [{ restart: off, commands: Array(11).fill({ command: "list", mode: "every", everyMinutes: 5 }) }, /10개까지/],
  ];
  for (const [value, message] of cases) assert.throws(() => schedule.setServerSchedule(s, value), { message }, JSON.stringify(value));
  assert.equal(s.careSchedule, undefined, "nothing half saved");
});
