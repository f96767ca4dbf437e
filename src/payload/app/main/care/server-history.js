"use strict";

// Owns the last day of each server's measurements (tick time, memory, players), one point a
// minute, kept across the app's restarts in server-history.json.

const fs = require("node:fs");
const path = require("node:path");
const { app } = require("electron");
const { fileOps } = require("../platform/file-ops");
const { writeAtomic } = require("../platform/atomic-write");

/**
 * @typedef {{ at: number, tickMs: number | null, memoryMb: number | null, players: number | null }} Point
 */

const DAY_MS = 24 * 60 * 60 * 1000;
// One a minute for a day; a point more or less from timer drift must not let the list grow.
const MAX_POINTS = 24 * 60 + 10;

/** Points per server id, oldest first. @type {Map<string, Point[]>} */
const history = new Map();
let unsaved = false;

const historyFile = () => path.join(app.getPath("userData"), "server-history.json");

/** @param {unknown} v */
const numberOrNull = (v) => (typeof v === "number" && Number.isFinite(v) && v >= 0 ? v : null);

/** @param {unknown} raw @returns {Point | null} */
function pointFrom(raw) {
  if (!Array.isArray(raw) || typeof raw[0] !== "number" || !Number.isFinite(raw[0])) return null;
  return { at: raw[0], tickMs: numberOrNull(raw[1]), memoryMb: numberOrNull(raw[2]), players: numberOrNull(raw[3]) };
}

/** A missing or damaged file only means no history yet. @param {string[]} knownIds servers still on the list */
function loadHistory(knownIds) {
  history.clear();
  let data;
  try {
    data = JSON.parse(fileOps.readFileSync(historyFile()));
  } catch {
    return;
  }
  const servers = data && typeof data === "object" ? data.servers : null;
  if (!servers || typeof servers !== "object") return;
  for (const id of knownIds) {
    const raw = servers[id];
    if (!Array.isArray(raw)) continue;
    const points = raw.map(pointFrom).filter((p) => p !== null);
    history.set(id, points);
    trim(id);
  }
}

/** @param {string} id */
function trim(id) {
  const points = history.get(id);
  if (!points) return;
  const since = Date.now() - DAY_MS;
  let drop = 0;
  while (drop < points.length && points[drop].at < since) drop++;
  drop = Math.max(drop, points.length - MAX_POINTS);
  if (drop > 0) points.splice(0, drop);
}

/** @param {string} id @param {Point} point */
function recordPoint(id, point) {
  let points = history.get(id);
  if (!points) history.set(id, (points = []));
  points.push(point);
  trim(id);
  unsaved = true;
}

/** The last day as columns, the way a chart takes them. @param {string} id */
function historyOf(id) {
  trim(id);
  const points = history.get(id) ?? [];
  return {
    at: points.map((p) => p.at),
    tickMs: points.map((p) => p.tickMs),
    memoryMb: points.map((p) => p.memoryMb),
    players: points.map((p) => p.players),
  };
}

/** The server is off the list. @param {string} id */
function forgetHistory(id) {
  if (history.delete(id)) unsaved = true;
}

/** Writes the file when something changed; a failed write is tried again with the next save. */
function saveHistory() {
  if (!unsaved) return;
  /** @type {Record<string, (number | null)[][]>} */
  const servers = {};
  for (const [id, points] of history) servers[id] = points.map((p) => [p.at, p.tickMs, p.memoryMb, p.players]);
  try {
    fs.mkdirSync(path.dirname(historyFile()), { recursive: true });
    writeAtomic(historyFile(), JSON.stringify({ servers }));
    unsaved = false;
  } catch {}
}

module.exports = { loadHistory, recordPoint, historyOf, forgetHistory, saveHistory };
