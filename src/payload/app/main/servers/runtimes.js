"use strict";

// Owns what the app knows of each server while it runs (never saved): process, status, console,
// and the slot for its work under way, which server-work.js alone fills.

const { EventEmitter } = require("node:events");

/**
 * @typedef {import("./settings").Server} Server
 * @typedef {{
 *   proc: import("node:child_process").ChildProcess | null, status: string, log: string[],
 *   startedAt: number | null, lastError: string, stopRequested: boolean,
 *   exited: Promise<void> | null, lineWaiters: Set<(line: string) => void>,
 *   busy: string, lastOutputAt: number, outside: ServerRecord | null, port: number | null, rconPort: number | null,
 *   hungSince: number | null, restartAt: number | null, crashedAt: number | null, lastErrorNeedsJava: boolean, progress: WorkProgress | null,
 *   sleep: "stopping" | "asleep" | "waking" | null, wokeBy: { name: string, address: string, at: number } | null,
 * }} Runtime
 * restartAt: when a restart after a crash is due (epoch ms); crashedAt: when the server last ended
 * by itself and was started again, until the user starts or stops it; lastErrorNeedsJava: the last
 * error is a start refused for want of a Java runtime; sleep: where the server is in a sleep while
 * nobody plays, its port kept opened throughout; wokeBy: the player whose join last woke it.
 * @typedef {{ work: string, files: number, bytes: number, totalFiles: number, totalBytes: number }} WorkProgress how far a backup or restore has come
 * @typedef {import("./server-records").ServerRecord} ServerRecord
 */

const LOG_LINES = 2000;

/** @type {Map<string, Runtime>} */
const runtimes = new Map();

/** Each console line as it comes: (server id, line). */
const consoleLines = new EventEmitter();

/**
 * A server's process starting and ending: "started" (server, { memoryMb }), "running" (server) at its
 * "Done" line, and "ended" (server, { unrequested, cameUp, lastLines, hung }), where unrequested means
 * nobody asked it to stop, cameUp that it had finished starting and hung that it was ended for not
 * answering; "players" (server, { joined, left }) as names come and go.
 */
const serverEvents = new EventEmitter();

/** @param {string} id @returns {Runtime} */
function runtimeOf(id) {
  let rt = runtimes.get(id);
  if (!rt) {
    rt = { proc: null, status: "stopped", log: [], startedAt: null, lastError: "", stopRequested: false, exited: null, lineWaiters: new Set(), busy: "", lastOutputAt: 0, outside: null, port: null, rconPort: null, hungSince: null, restartAt: null, crashedAt: null, lastErrorNeedsJava: false, progress: null, sleep: null, wokeBy: null };
    runtimes.set(id, rt);
  }
  return rt;
}

/** The runtime if the server ever had one; nothing is created. @param {string} id */
function existingRuntime(id) {
  return runtimes.get(id);
}

/** @param {string} id */
function forgetRuntime(id) {
  runtimes.delete(id);
}

/** Running under the app, or left running by an earlier run of it. @param {Server} s */
function isRunning(s) {
  const rt = runtimes.get(s.id);
  return !!(rt && (rt.proc || rt.outside));
}

/** The user has read the server's last error or crash notice. @param {Server} s */
function dismissNotice(s) {
  const rt = runtimeOf(s.id);
  rt.lastError = "";
  rt.crashedAt = null;
  return true;
}

/** @param {Server} s @param {string} line */
function appendLog(s, line) {
  const rt = runtimeOf(s.id);
  rt.log.push(line);
  if (rt.log.length > LOG_LINES) rt.log.splice(0, rt.log.length - LOG_LINES);
  consoleLines.emit("line", s.id, line);
  for (const w of rt.lineWaiters) w(line);
}

module.exports = { consoleLines, serverEvents, runtimeOf, existingRuntime, forgetRuntime, isRunning, dismissNotice, appendLog };
