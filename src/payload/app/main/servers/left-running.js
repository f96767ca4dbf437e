"use strict";

// Owns the servers an ended run of the app left running: finding them at start, watching them
// until they end, and stopping them through their remote console.

const path = require("node:path");
const { app } = require("electron");
const { limits } = require("../platform/limits");
const { errorText } = require("../platform/error-text");
const { processImage } = require("../platform/process-memory");
const { fileOps, isHeld } = require("../platform/file-ops");
const { propertyValue } = require("./properties");
const { runtimeOf, appendLog } = require("./runtimes");
const { releaseNetwork } = require("../network/port-opening");
const { waitForStop } = require("./stop-wait");
const { rconCommand } = require("./rcon");
const { rconOf } = require("./remote-console");
const { readRecords, keepRecord, processAlive } = require("./server-records");
const { askToEnd, logForcedEnd } = require("./stop-question");
const { settings, serverListRead } = require("./settings");
const { withParticle } = require("../../shared/particle");

/** @typedef {import("./settings").Server} Server @typedef {import("./server-records").ServerRecord} ServerRecord */

/**
 * Stops a server that an earlier run of the app left running, through its remote console,
 * since its console went with that run.
 * @param {Server} s @param {ServerRecord} record @param {boolean} canAsk
 */
async function stopOutside(s, record, canAsk) {
  const rt = runtimeOf(s.id);
  rt.status = "stopping";
  /** @type {() => void} */ let giveUp = () => {};
  // The program found under the id when the user had it ended, if not Java ("" when unknown).
  /** @type {string | null} */ let notJava = null;
  /** @type {NodeJS.Timeout | undefined} */ let poll;
  const exited = new Promise((resolve) => {
    giveUp = () => resolve(undefined);
    poll = setInterval(() => {
      if (processAlive(record.pid)) return;
      resolve(undefined);
    }, 250);
  });
  // Without an answer from the console the question comes at once.
  let answeredAt = 0;
  try {
    await rconCommand({ ...rconOf(s, record.rconPort), command: "stop" });
    appendLog(s, "[Wrenbarrow] 앱 밖에서 실행 중인 서버에 원격 콘솔(RCON)로 stop 명령을 보냈습니다.");
    answeredAt = Date.now();
  } catch (err) {
    appendLog(s, `[Wrenbarrow] ${errorText(err)}`);
  }
  await waitForStop({
    exited,
    lastOutputAt: () => answeredAt,
    quietMs: limits.stopQuietMs,
    askToEnd: (signal) => askToEnd(s, canAsk, signal, true),
    end: () => {
      // A server that ended meanwhile may have left its id to an unrelated program.
      processImage(record.pid).then((image) => {
        if (image && JAVA_IMAGE.test(image)) {
          logForcedEnd(s);
          try {
            process.kill(record.pid);
          } catch {}
          return;
        }
        // Gone before it could be named: the poll sees the end.
        if (image === null && !processAlive(record.pid)) return;
        notJava = image ?? "";
        giveUp();
      });
    },
  });
  clearInterval(poll);
  if (notJava !== null) {
    const message = notJava
      ? `${withParticle(`프로세스 ${record.pid}`, "은/는")} 게임 서버가 아닌 다른 프로그램(${notJava})이라 끝내지 않았습니다. 서버는 이미 꺼진 것으로 표시합니다.`
      : `${withParticle(`프로세스 ${record.pid}`, "이/가")} 게임 서버(Java)인지 확인하지 못해 끝내지 않았습니다.`;
    appendLog(s, `[Wrenbarrow] ${message}`);
    if (notJava) await markOutsideStopped(s);
    else rt.status = "outside";
    throw new Error(message);
  }
  await markOutsideStopped(s);
  return true;
}

const JAVA_IMAGE = /^javaw?(\.exe)?$/i;

/** The server an earlier run left running has ended: it is stopped, and its record goes. @param {Server} s */
async function markOutsideStopped(s) {
  const rt = runtimeOf(s.id);
  rt.outside = null;
  rt.status = "stopped";
  rt.startedAt = null;
  appendLog(s, "[Wrenbarrow] 앱 밖에서 실행 중이던 서버가 꺼졌습니다.");
  keepRecord(s.id, null);
  await releaseNetwork(s).catch(() => {});
}

/**
 * Watches a server left running outside the app until it ends, so the list does not show it
 * running, nor measure, for a program that took its process id later.
 * @param {Server} s @param {ServerRecord} record
 */
function watchOutside(s, record) {
  const rt = runtimeOf(s.id);
  const poll = setInterval(() => {
    if (rt.outside !== record) return clearInterval(poll);
    // A stop under way watches the process itself.
    if (rt.status === "stopping" || processAlive(record.pid)) return;
    clearInterval(poll);
    markOutsideStopped(s).catch(() => {});
  }, limits.outsideCheckMs);
  poll.unref();
}

/**
 * How the process a record names is known to be still that server, or null when it is not.
 * After Windows restarts, its id may belong to another program, which must never be ended in
 * the server's place: the server's own console, which knows the password written for that
 * start, or the world it still holds, tells.
 * @param {Server} s @param {ServerRecord} record @returns {Promise<"console" | "world" | null>}
 */
async function howStillThatServer(s, record) {
  if (!processAlive(record.pid)) return null;
  try {
    // A live backup cut off by the app's end left saving off; the game runs a command only
    // after taking the password, so the proof itself turns saving back on.
    await rconCommand({ ...rconOf(s, record.rconPort), command: "save-on" });
    return "console";
  } catch {}
  const level = propertyValue(s, "level-name").trim() || "world";
  try {
    await fileOps.readFile(path.join(s.folder, level, "session.lock"));
    return null;
  } catch (err) {
    // Windows refuses to read the lock while a game holds its world.
    return isHeld(err) ? "world" : null;
  }
}

/**
 * Finds the servers that an ended run of the app left running: they hold their worlds and
 * ports, and are shown as running outside the app until stopped.
 */
async function findServersLeftRunning() {
  for (const [id, record] of Object.entries(readRecords(app.getPath("userData")))) {
    const s = settings.servers.find((x) => x.id === id);
    // A list that could not be read says nothing of the servers missing from it.
    if (!s && !serverListRead()) continue;
    const known = s ? await howStillThatServer(s, record) : null;
    if (!s || !known) {
      keepRecord(id, null);
      continue;
    }
    const rt = runtimeOf(id);
    Object.assign(rt, { outside: record, status: "outside", startedAt: record.startedAt });
    appendLog(s, `[Wrenbarrow] 앱이 끝날 때 꺼지지 않은 서버가 아직 실행 중입니다(프로세스 ${record.pid}). '중지'로 안전하게 끌 수 있습니다.`);
    watchOutside(s, record);
    if (known === "console") appendLog(s, "[Wrenbarrow] 백업이 도중에 끊겼을 때를 대비해 원격 콘솔(RCON)로 자동 저장을 다시 켰습니다(save-on).");
  }
}

module.exports = { findServersLeftRunning, stopOutside };
