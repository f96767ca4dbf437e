"use strict";

// Owns running each server's scheduled restarts and console commands while it runs: warnings in
// the game before a restart, skipping it while players are on when the user asked so, the restart
// as a stop the user asked for (never a crash) and a start, and one run for times the PC slept through.

const { limits } = require("../platform/limits");
const { errorText } = require("../platform/error-text");
const { settings, changeServer } = require("../servers/settings");
const { workOn } = require("../servers/server-work");
const { runtimeOf, appendLog, serverEvents } = require("../servers/runtimes");
const { startServer, stopServer, sendCommand, sendRaw } = require("../servers/server-process");
const { onlinePlayers } = require("../servers/players");
const { tellUser } = require("../notices/notifications");
const { WARNING_MINUTES, planOf, planFromInput } = require("./server-schedule-plan");
const { MINUTE_MS, nextDailyAt, nextOnGrid } = require("./schedule-times");

/**
 * @typedef {import("../servers/settings").Server} Server
 * @typedef {import("./server-schedule-plan").SchedulePlan} SchedulePlan
 * @typedef {import("./server-schedule-plan").CommandPlan} CommandPlan
 * @typedef {{ armedAt: number, restartAt: number | null, warned: Set<number>, commandsAt: number[], restarting: boolean, waitNoted: boolean }} Due
 */

/** What falls due next for each running server. @type {Map<string, Due>} */
const due = new Map();
/** @type {ReturnType<typeof setInterval> | null} */
let check = null;
let quitting = false;

/** @param {Server} s @param {SchedulePlan} plan @param {number} after */
function restartAfter(s, plan, after) {
  const r = plan.restart;
  if (r.mode === "daily") return nextDailyAt(r.at, after);
  // Counted from the server's start, so a restart begins the count again.
  if (r.mode === "every") return nextOnGrid(runtimeOf(s.id).startedAt ?? after, r.everyHours * 60 * MINUTE_MS, after);
  return null;
}

/** @param {CommandPlan} c @param {number} from @param {number} after */
function commandAfter(c, from, after) {
  return c.mode === "daily" ? nextDailyAt(c.at, after) : nextOnGrid(from + c.everyMinutes * MINUTE_MS, c.everyMinutes * MINUTE_MS, after);
}

/** @param {Server} s @param {number} now @returns {Due} */
function arm(s, now) {
  const plan = planOf(s);
  const d = {
    armedAt: now,
    restartAt: restartAfter(s, plan, now),
    warned: new Set(),
    commandsAt: plan.commands.map((c) => commandAfter(c, now, now)),
    restarting: false,
    waitNoted: false,
  };
  due.set(s.id, d);
  return d;
}

/** @param {Server} s @param {number} now */
function checkServer(s, now) {
  const rt = runtimeOf(s.id);
  // Only a server whose console the app holds: a restart has to start it again.
  if (!rt.proc || rt.status !== "running") return;
  const d = due.get(s.id) ?? arm(s, now);
  if (d.restarting) return;
  const plan = planOf(s);
  runCommands(s, plan, d, now);
  checkRestart(s, plan, d, now);
}

/** @param {Server} s @param {SchedulePlan} plan @param {Due} d @param {number} now */
function runCommands(s, plan, d, now) {
  plan.commands.forEach((c, i) => {
    if (now < d.commandsAt[i]) return;
    try {
      sendCommand(s, c.command);
    } catch (err) {
      // A backup has saving off for a moment; the command waits for it.
      if (workOn(s)) return;
      appendLog(s, `[Wrenbarrow] 예약 명령을 보내지 못했습니다(${c.command}): ${errorText(err)}`);
    }
    d.commandsAt[i] = commandAfter(c, d.armedAt, now);
  });
}

/** @param {Server} s @param {SchedulePlan} plan @param {Due} d @param {number} now */
function checkRestart(s, plan, d, now) {
  if (d.restartAt === null) return;
  const left = d.restartAt - now;
  const skipping = () => plan.restart.skipWhenPlayers && onlinePlayers(s).names.length > 0;
  if (left > 0) {
    const reached = WARNING_MINUTES.filter((m) => left <= m * MINUTE_MS && !d.warned.has(m));
    if (!reached.length) return;
    reached.forEach((m) => d.warned.add(m));
    // After a late check only the nearest warning is worth giving.
    const m = Math.min(...reached);
    if (!skipping()) sendRaw(s, `say ${plan.restart.warnings[WARNING_MINUTES.indexOf(m)]}`);
    return;
  }
  if (skipping()) {
    appendLog(s, "[Wrenbarrow] 접속한 사람이 있어 예약된 재시작을 건너뜁니다.");
    d.restartAt = restartAfter(s, plan, now);
    d.warned.clear();
    return;
  }
  const last = Math.min(...WARNING_MINUTES);
  if (!d.warned.has(last)) {
    // The time passed while the PC slept: once, and with the last warning first.
    WARNING_MINUTES.forEach((m) => d.warned.add(m));
    d.restartAt = now + last * MINUTE_MS;
    appendLog(s, `[Wrenbarrow] 컴퓨터가 잠든 사이 예약된 재시작 시각이 지나 ${last}분 뒤 다시 시작합니다.`);
    sendRaw(s, `say ${plan.restart.warnings[WARNING_MINUTES.indexOf(last)]}`);
    return;
  }
  const work = workOn(s);
  if (work) {
    if (!d.waitNoted) appendLog(s, `[Wrenbarrow] ${work} 작업이 끝나면 예약된 재시작을 합니다.`);
    d.waitNoted = true;
    return;
  }
  restart(s, d);
}

/** @param {Server} s @param {Due} d */
async function restart(s, d) {
  d.restarting = true;
  const rt = runtimeOf(s.id);
  appendLog(s, "[Wrenbarrow] 예약된 재시작: 서버를 저장하고 끈 뒤 다시 시작합니다.");
  try {
    await stopServer(s);
  } catch (err) {
    d.restarting = false;
    d.restartAt = restartAfter(s, planOf(s), Date.now());
    d.warned.clear();
    appendLog(s, `[Wrenbarrow] 예약된 재시작을 하지 못했습니다: ${errorText(err)}`);
    return;
  }
  due.delete(s.id);
  if (quitting || !settings.servers.includes(s)) return;
  try {
    startServer(s);
    appendLog(s, "[Wrenbarrow] 예약된 재시작으로 서버를 다시 시작했습니다.");
    tellUser("restarted", `'${s.name}' 서버를 다시 시작했습니다`, "예약된 재시작입니다.");
  } catch (err) {
    rt.lastError = `예약된 재시작 뒤 서버를 시작하지 못했습니다: ${errorText(err)}`;
    appendLog(s, `[Wrenbarrow] ${rt.lastError}`);
    tellUser("restarted", `'${s.name}' 서버를 다시 시작하지 못했습니다`, errorText(err));
  }
}

function watchServerSchedules() {
  serverEvents.on("ended", (/** @type {Server} */ s) => {
    if (!due.get(s.id)?.restarting) due.delete(s.id);
  });
  check = setInterval(() => {
    const now = Date.now();
    for (const s of settings.servers) checkServer(s, now);
  }, limits.scheduleCheckMs);
  check.unref();
}

/** The app is quitting: nothing scheduled starts now. */
function stopServerSchedules() {
  quitting = true;
  if (check) clearInterval(check);
  due.clear();
}

/** The server is off the list. @param {Server} s */
function forgetServerSchedule(s) {
  due.delete(s.id);
}

/** @param {Server} s */
function serverSchedule(s) {
  const restartAt = due.get(s.id)?.restartAt ?? null;
  return { ...planOf(s), warningMinutes: WARNING_MINUTES, nextRestartAt: restartAt === null ? null : new Date(restartAt).toISOString() };
}

/** @param {Server} s @param {unknown} value */
function setServerSchedule(s, value) {
  changeServer(s, { careSchedule: planFromInput(value) });
  // Planned again from the new settings at the next check.
  if (!due.get(s.id)?.restarting) due.delete(s.id);
  if (!quitting) checkServer(s, Date.now());
  return serverSchedule(s);
}

module.exports = { watchServerSchedules, stopServerSchedules, forgetServerSchedule, serverSchedule, setServerSchedule };
