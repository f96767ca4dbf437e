"use strict";

// Owns starting a server again after it ended without being asked to: a short pause, at most three times in ten minutes.

const { limits } = require("../platform/limits");
const { errorText } = require("../platform/error-text");
const { settings } = require("./settings");
const { runtimeOf, appendLog, serverEvents } = require("./runtimes");
const { startServer } = require("./server-process");
const { workOn } = require("./server-work");
const { tellUser } = require("../notices/notifications");
const { isQuitting } = require("./quitting");
const { failedAfterChange } = require("../mods/start-after-change");

/** @typedef {import("./settings").Server} Server */

const MAX_RESTARTS = 3;

/** When each server last ended by itself, within the window. @type {Map<string, number[]>} */
const endTimes = new Map();
/** @type {Map<string, ReturnType<typeof setTimeout>>} */
const pendingRestarts = new Map();

/** @param {Server} s */
function restartsOn(s) {
  return s.crashRestart !== false;
}

/** @param {Server} s @param {{ unrequested: boolean, cameUp: boolean, lastLines: string[], hung?: boolean }} end */
function onServerEnded(s, end) {
  // A woken server that never came up goes back to sleep instead.
  if (!end.unrequested || !restartsOn(s) || isQuitting() || runtimeOf(s.id).sleep) return;
  // The same mods would fail the same way; the window offers the set kept before the change instead.
  if (failedAfterChange(s, end)) return;
  // The PC's clock may be set back; old crashes must still leave the window.
  const now = performance.now();
  const recent = (endTimes.get(s.id) || []).filter((t) => now - t < limits.crashWindowMs);
  recent.push(now);
  endTimes.set(s.id, recent);
  const rt = runtimeOf(s.id);
  if (recent.length > MAX_RESTARTS) {
    rt.lastError = `10분 안에 ${recent.length}번 예기치 않게 종료되어 다시 시작하지 않았습니다. 마지막 콘솔 기록:\n${end.lastLines.join("\n")}`;
    appendLog(s, "[Wrenbarrow] 10분 안에 너무 자주 종료되어 자동으로 다시 시작하지 않습니다.");
    tellUser("crashed", `'${s.name}' 서버가 꺼졌습니다`, "10분 안에 너무 자주 종료되어 다시 시작하지 않았습니다. 콘솔 기록을 확인하세요.");
    return;
  }
  const seconds = Math.max(1, Math.round(limits.crashRestartDelayMs / 1000));
  // The pause shows as its own state with a countdown; the end's cause stays for the card.
  rt.lastError = "";
  rt.crashedAt = Date.now();
  const why = end.hung ? "서버가 응답하지 않아 끝냈고" : "서버가 예기치 않게 종료되어";
  appendLog(s, `[Wrenbarrow] ${why} ${seconds}초 뒤 다시 시작합니다(10분 안에 ${recent.length}번째).`);
  // The watchdog has told of the hang already.
  if (!end.hung) tellUser("crashed", `'${s.name}' 서버가 예기치 않게 종료되었습니다`, `${seconds}초 뒤 다시 시작합니다.`);
  armRestart(s, 0);
}

/** @param {Server} s @param {number} busyTries how often the restart already waited for a backup, restore or version change */
function armRestart(s, busyTries) {
  clearTimeout(pendingRestarts.get(s.id));
  runtimeOf(s.id).restartAt = Date.now() + limits.crashRestartDelayMs;
  pendingRestarts.set(
    s.id,
    setTimeout(() => {
      pendingRestarts.delete(s.id);
      runtimeOf(s.id).restartAt = null;
      restart(s, busyTries);
    }, limits.crashRestartDelayMs),
  );
}

/** Meanwhile the user may have started it, turned restarts off or taken it off the list. @param {Server} s @param {number} busyTries */
function restart(s, busyTries) {
  const rt = runtimeOf(s.id);
  if (isQuitting() || rt.proc || !restartsOn(s) || !settings.servers.includes(s)) return;
  const work = workOn(s);
  if (work) {
    if (busyTries < Math.ceil(limits.crashRestartBusyMs / limits.crashRestartDelayMs)) {
      armRestart(s, busyTries + 1);
      return;
    }
    rt.lastError = `${work} 작업이 끝나지 않아 서버를 다시 시작하지 않았습니다. 작업이 끝난 뒤 직접 시작하세요.`;
    appendLog(s, `[Wrenbarrow] ${rt.lastError}`);
    tellUser("restarted", `'${s.name}' 서버를 다시 시작하지 않았습니다`, `${work} 작업이 끝나지 않았습니다.`);
    return;
  }
  try {
    // A start clears what the last one left; this one says it followed a crash.
    const crashedAt = rt.crashedAt;
    startServer(s);
    rt.crashedAt = crashedAt;
    appendLog(s, "[Wrenbarrow] 서버를 다시 시작했습니다.");
    tellUser("restarted", `'${s.name}' 서버를 다시 시작했습니다`, "예기치 않게 끝난 뒤 다시 시작했습니다.");
  } catch (err) {
    rt.lastError = `서버를 다시 시작하지 못했습니다: ${errorText(err)}`;
    tellUser("restarted", `'${s.name}' 서버를 다시 시작하지 못했습니다`, errorText(err));
  }
}

/**
 * The user stopped the server, turned restarts off or took it off the list while its restart was
 * waiting; whether one was waiting.
 * @param {Server} s
 */
function cancelRestart(s) {
  const waiting = pendingRestarts.has(s.id);
  clearTimeout(pendingRestarts.get(s.id));
  pendingRestarts.delete(s.id);
  const rt = runtimeOf(s.id);
  rt.restartAt = null;
  if (waiting) appendLog(s, "[Wrenbarrow] 자동 재시작을 취소했습니다.");
  return waiting;
}

/** The server is off the list. @param {Server} s */
function forgetCrashes(s) {
  clearTimeout(pendingRestarts.get(s.id));
  pendingRestarts.delete(s.id);
  endTimes.delete(s.id);
}

function watchForCrashes() {
  serverEvents.on("ended", onServerEnded);
}

/** The app is quitting: no server starts again. */
function stopRestarts() {
  for (const [id, timer] of pendingRestarts) {
    clearTimeout(timer);
    runtimeOf(id).restartAt = null;
  }
  pendingRestarts.clear();
}

module.exports = { watchForCrashes, stopRestarts, cancelRestart, forgetCrashes };
