"use strict";

// Owns what the app knows of each server while it runs (never saved): process, status, console, port state,
// and the slot for its work under way, which server-work.js alone fills.

const { EventEmitter } = require("node:events");

/**
 * @typedef {import("./settings").Server} Server
 * @typedef {import("../network/address-modules").PortMapper} PortMapper
 * @typedef {import("../network/address-modules").Lease} Lease
 * @typedef {import("../network/address-modules").DomainCheck} DomainCheck
 * @typedef {{
 *   proc: import("node:child_process").ChildProcess | null, status: string, log: string[],
 *   startedAt: number | null, lastError: string, stopRequested: boolean,
 *   exited: Promise<void> | null, lineWaiters: Set<(line: string) => void>,
 *   net: NetState, busy: string, lastOutputAt: number, outside: ServerRecord | null, port: number | null,
 *   restartAt: number | null, crashedAt: number | null, lastErrorNeedsJava: boolean, progress: WorkProgress | null,
 * }} Runtime
 * restartAt: when a restart after a crash is due (epoch ms); crashedAt: when the server last ended
 * by itself and was started again, until the user starts or stops it; lastErrorNeedsJava: the last
 * error is a start refused for want of a Java runtime.
 * @typedef {{ work: string, files: number, bytes: number, totalFiles: number, totalBytes: number }} WorkProgress how far a backup or restore has come
 * @typedef {import("./server-records").ServerRecord} ServerRecord
 * @typedef {{
 *   mapper: PortMapper | null, lease: Lease | null, helper: { port: number, ownerTag: string, localIPv4: string } | null,
 *   pinhole: PortMapper | Lease | null,
 *   methods: { name: string, ok: boolean, message: string, skipped?: boolean }[], externalAddress: string | null, externalPort: number | null,
 *   method: string, addressNote: string, ipv6: string | null, ipv6Open: boolean, open: boolean,
 *   domainCheck: DomainCheck | null, domainError: string, domainUpdate: string, firewall: string, checkedAt: string,
 *   gateway: string | null, localAddress: string | null,
 * }} NetState
 * gateway, localAddress: the router and this PC's address on the way to it, for opening the port by hand.
 */

const LOG_LINES = 2000;

/** @type {Map<string, Runtime>} */
const runtimes = new Map();

/** Each console line as it comes: (server id, line). */
const consoleLines = new EventEmitter();

/**
 * A server's process starting and ending: "started" (server, { memoryMb }) and
 * "ended" (server, { unrequested, cameUp, lastLines }), where unrequested means nobody asked it to stop
 * and cameUp that it had finished starting.
 */
const serverEvents = new EventEmitter();

/** @returns {NetState} */
function emptyNet() {
  return {
    mapper: null, lease: null, helper: null, pinhole: null, methods: [], externalAddress: null, externalPort: null, method: "",
    addressNote: "", ipv6: null, ipv6Open: false, open: false, domainCheck: null, domainError: "", domainUpdate: "", firewall: "", checkedAt: "",
    gateway: null, localAddress: null,
  };
}

/** @param {string} id @returns {Runtime} */
function runtimeOf(id) {
  let rt = runtimes.get(id);
  if (!rt) {
    rt = { proc: null, status: "stopped", log: [], startedAt: null, lastError: "", stopRequested: false, exited: null, lineWaiters: new Set(), net: emptyNet(), busy: "", lastOutputAt: 0, outside: null, port: null, restartAt: null, crashedAt: null, lastErrorNeedsJava: false, progress: null };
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

module.exports = { consoleLines, serverEvents, emptyNet, runtimeOf, existingRuntime, forgetRuntime, isRunning, dismissNotice, appendLog };
