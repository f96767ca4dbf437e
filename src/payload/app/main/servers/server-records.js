"use strict";

// The servers that the app started and that may still run, kept on disk: an app ended from
// the Task Manager or by a crash leaves its servers running, holding their worlds and ports,
// and the next start has to find them.

const fs = require("node:fs");
const path = require("node:path");
const { app } = require("electron");
const { fileOps } = require("../platform/file-ops");
const { writeAtomic } = require("../platform/atomic-write");

/** @typedef {{ pid: number, startedAt: number, rconPort: number }} ServerRecord */

/** @param {string} userData */
const recordsFile = (userData) => path.join(userData, "running-servers.json");

/** @param {string} userData @returns {Record<string, ServerRecord>} */
function readRecords(userData) {
  try {
    const data = JSON.parse(fileOps.readFileSync(recordsFile(userData)));
    return data !== null && typeof data === "object" && !Array.isArray(data) ? data : {};
  } catch {
    return {};
  }
}

/** @param {string} userData @param {string} id @param {ServerRecord | null} record */
function setRecord(userData, id, record) {
  const records = readRecords(userData);
  if (record) records[id] = record;
  else delete records[id];
  fs.mkdirSync(userData, { recursive: true });
  writeAtomic(recordsFile(userData), JSON.stringify(records, null, 2));
}

/** Whether a process with this id exists; on Windows, too, without touching it. */
/** @param {number} pid */
function processAlive(pid) {
  if (!Number.isInteger(pid) || pid <= 0) return false;
  try {
    process.kill(pid, 0);
    return true;
  } catch (err) {
    return /** @type {any} */ (err).code === "EPERM";
  }
}

/** A record kept in the app's own data folder; a failure to keep it is not the user's to fix. */
/** @param {string} id @param {ServerRecord | null} record */
function keepRecord(id, record) {
  try {
    setRecord(app.getPath("userData"), id, record);
  } catch {}
}

module.exports = { readRecords, setRecord, keepRecord, processAlive };
