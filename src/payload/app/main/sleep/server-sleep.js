"use strict";

// Owns a server's sleep: stopping it once nobody has been online for the minutes its user chose,
// the listener that holds its port meanwhile (the port stays opened), and starting it again when a
// player tries to join or the user presses 시작.

const { limits } = require("../platform/limits");
const { errorText } = require("../platform/error-text");
const { serverPort, propertyValue } = require("../servers/properties");
const { runtimeOf, existingRuntime, appendLog, serverEvents } = require("../servers/runtimes");
const { startServer, stopServer } = require("../servers/server-process");
const { stopWithWarning } = require("../servers/user-stop");
const { onlinePlayers } = require("../servers/players");
const { keepAwakeAsNeeded } = require("../servers/keep-awake");
const { isQuitting } = require("../servers/quitting");
const { workOn } = require("../servers/server-work");
const { releaseNetwork } = require("../network/port-opening");
const { tellUser } = require("../notices/notifications");
const { createSleepListener } = require("./sleep-listener");
const { sleepingStatus } = require("./sleeping-status");

/** @typedef {import("../servers/settings").Server} Server */

const SLEEP_MINUTES = /** @type {const} */ ([0, 24 * 60]);
// A wake that finds the stop's backup under way starts once the backup is done.
const BUSY_WAIT_MS = 1000;

/** @type {Map<string, ReturnType<typeof createSleepListener>>} */
const listeners = new Map();
/** Since when each running server has had nobody online. @type {Map<string, number>} */
const emptySince = new Map();

/** Minutes with nobody online before the server sleeps; 0 when it never does. @param {Server} s */
function sleepMinutesOf(s) {
  const v = s.sleepAfterMin;
  return typeof v === "number" && Number.isInteger(v) && v > SLEEP_MINUTES[0] && v <= SLEEP_MINUTES[1] ? v : 0;
}

/** @param {Server} s */
function isAsleep(s) {
  return existingRuntime(s.id)?.sleep === "asleep";
}

/** Ends the sleep's hold on the server: it is simply stopped, its port closed. @param {Server} s */
function endHold(s) {
  const rt = runtimeOf(s.id);
  rt.sleep = null;
  rt.port = null;
  if (!rt.proc) rt.status = "stopped";
  keepAwakeAsNeeded();
  return releaseNetwork(s).catch(() => {});
}

/** The stopped server's port taken by the listener; a port another program holds ends the sleep. @param {Server} s */
async function holdPort(s) {
  const rt = runtimeOf(s.id);
  if (isQuitting()) return endHold(s);
  const port = serverPort(s);
  try {
    const listener = createSleepListener({ status: await sleepingStatus(s), onWake: (who) => void wake(s, who).catch(() => {}) });
    await listener.listen(port, propertyValue(s, "server-ip").trim());
    listeners.set(s.id, listener);
  } catch (err) {
    rt.lastError = `포트 ${port}번을 다른 프로그램이 쓰고 있어 서버를 재우지 못했습니다. 서버는 꺼진 채로 있습니다. (${errorText(err)})`;
    appendLog(s, `[Wrenbarrow] ${rt.lastError}`);
    tellUser("stopped", `'${s.name}' 서버를 재우지 못했습니다`, rt.lastError);
    return endHold(s);
  }
  Object.assign(rt, { sleep: "asleep", status: "sleeping", port });
  appendLog(s, `[Wrenbarrow] 서버가 잠들었습니다. 포트 ${port}번은 열어 둔 채 Wrenbarrow가 지키고, 누가 접속하면 서버를 켭니다.`);
}

/** @param {Server} s */
async function putToSleep(s) {
  const rt = runtimeOf(s.id);
  appendLog(s, `[Wrenbarrow] ${sleepMinutesOf(s)}분 동안 아무도 접속하지 않아 서버를 재웁니다.`);
  // Said before the stop: the end of the process leaves the opened port to the listener.
  Object.assign(rt, { sleep: "stopping", wokeBy: null });
  try {
    await stopServer(s);
  } catch (err) {
    rt.sleep = null;
    appendLog(s, `[Wrenbarrow] 서버를 재우지 못했습니다: ${errorText(err)}`);
    return;
  }
  // The user may have stopped it for good while it saved.
  if (rt.sleep === "stopping" && !rt.proc) await holdPort(s);
}

/** @param {Server} s */
async function closeListener(s) {
  const listener = listeners.get(s.id);
  listeners.delete(s.id);
  await listener?.close();
}

/**
 * A player tried to join (`who`), or the user pressed 시작 (null): the listener gives the port
 * back and the server starts as any start does; one that cannot start is told of and sleeps again.
 * @param {Server} s @param {{ name: string, address: string } | null} who
 */
async function wake(s, who) {
  const rt = runtimeOf(s.id);
  if (rt.sleep !== "asleep") return;
  Object.assign(rt, { sleep: "waking", wokeBy: who && { ...who, at: Date.now() } });
  if (who) appendLog(s, `[Wrenbarrow] ${who.name}(${who.address}) 님이 접속하려고 해서 서버를 켭니다.`);
  await closeListener(s);
  // Not so once the user stopped it for good meanwhile.
  const stillWaking = () => rt.sleep === "waking";
  while (workOn(s) && stillWaking()) await new Promise((resolve) => setTimeout(resolve, BUSY_WAIT_MS));
  if (!stillWaking()) return;
  if (isQuitting()) return endHold(s);
  rt.status = "stopped";
  try {
    startServer(s);
  } catch (err) {
    await wakeFailed(s, errorText(err));
  }
}

/** Told as any failed start is, and the listener comes back. @param {Server} s @param {string} why */
async function wakeFailed(s, why) {
  const rt = runtimeOf(s.id);
  rt.lastError ||= why;
  appendLog(s, `[Wrenbarrow] 서버를 깨우지 못했습니다: ${why}`);
  tellUser("crashed", `'${s.name}' 서버를 켜지 못했습니다`, `${why}\n다시 잠든 채로 접속을 기다립니다.`);
  rt.sleep = "asleep";
  await holdPort(s);
}

/** 시작 in the window or the tray: a sleeping server wakes; any other starts. @param {Server} s */
async function startOrWake(s) {
  if (!isAsleep(s)) return startServer(s);
  await wake(s, null);
  return true;
}

/** 중지 in the window or the tray: a sleep ends and the server stays off, its port closed. @param {Server} s */
async function stopOrEndSleep(s) {
  const rt = runtimeOf(s.id);
  if (!rt.sleep) return stopWithWarning(s);
  const asleep = rt.sleep === "asleep";
  rt.sleep = null;
  if (asleep) {
    await closeListener(s);
    appendLog(s, "[Wrenbarrow] 잠자기를 끝냈습니다. 서버는 꺼진 채로 있습니다.");
  }
  const stopped = rt.proc ? await stopWithWarning(s) : true;
  await endHold(s);
  return stopped;
}

/** @param {Server} s @param {{ cameUp: boolean }} end */
function onEnded(s, end) {
  emptySince.delete(s.id);
  const rt = runtimeOf(s.id);
  // Woken, it never came up (the port taken, Java gone): told, and it sleeps again.
  if (rt.sleep === "waking" && !end.cameUp) wakeFailed(s, rt.lastError || "서버가 켜지는 도중에 꺼졌습니다.").catch(() => {});
}

/** Each check: a server with nobody online for its minutes goes to sleep. @param {Server} s @param {number} now */
function checkEmpty(s, now) {
  const rt = runtimeOf(s.id);
  const minutes = sleepMinutesOf(s);
  if (!minutes || !rt.proc || rt.status !== "running" || rt.sleep || workOn(s) || onlinePlayers(s).names.length) {
    emptySince.delete(s.id);
    return;
  }
  const since = emptySince.get(s.id) ?? now;
  emptySince.set(s.id, since);
  if (now - since >= minutes * limits.sleepMinuteMs) {
    emptySince.delete(s.id);
    putToSleep(s).catch(() => {});
  }
}

function watchForSleep() {
  /** @type {Map<string, ReturnType<typeof setInterval>>} */
  const checks = new Map();
  serverEvents.on("running", (/** @type {Server} */ s) => {
    const rt = runtimeOf(s.id);
    // Woken and up: from here it stops as any server does, and the empty count begins.
    if (rt.sleep === "waking") rt.sleep = null;
    emptySince.set(s.id, Date.now());
    // Checked while it runs whatever its choice now: the user may turn sleep on meanwhile.
    clearInterval(checks.get(s.id));
    checks.set(s.id, setInterval(() => checkEmpty(s, Date.now()), limits.sleepCheckMs));
  });
  serverEvents.on("players", (/** @type {Server} */ s, /** @type {{ joined: string[] }} */ change) => {
    // A visit between two checks counts too: the empty minutes begin at the last one's leave.
    if (change.joined.length) emptySince.delete(s.id);
    else if (!onlinePlayers(s).names.length) emptySince.set(s.id, Date.now());
  });
  serverEvents.on("ended", (/** @type {Server} */ s, /** @type {{ cameUp: boolean }} */ end) => {
    clearInterval(checks.get(s.id));
    checks.delete(s.id);
    onEnded(s, end);
  });
}

/** The app is quitting: every listener gives its port back; the ports themselves close with the rest. */
function endAllSleep() {
  const closing = [...listeners].map(([id, listener]) => {
    Object.assign(runtimeOf(id), { sleep: null, status: "stopped", port: null });
    return listener.close();
  });
  listeners.clear();
  return Promise.allSettled(closing);
}

module.exports = { watchForSleep, startOrWake, stopOrEndSleep, endAllSleep, sleepMinutesOf, isAsleep, SLEEP_MINUTES };
