"use strict";

// Owns the record of what the app installed from Modrinth into a server's mods or plugins folder,
// and the list of that folder: our files as recorded, and jar files put there by hand.

const fs = require("node:fs");
const path = require("node:path");
const { writeAtomic } = require("../platform/atomic-write");
const { isObject } = require("../platform/input-checks");
const { fitOf } = require("./server-fit");

/** @typedef {import("../servers/settings").Server} Server */
/**
 * @typedef {{ projectId: string, slug: string, title: string, versionId: string, versionNumber: string,
 *   file: string, size: number, clientSide: string, incompatible: string[], requires: string[] }} RecordedMod
 * @typedef {{ projectId: string, slug: string, title: string, neededBy: string[] }} PlayersMod a mod the players' games need, and the installed ones that named it
 * @typedef {{ mods: RecordedMod[], playersNeed: PlayersMod[] }} ModRecord
 */

// Kept inside the folder it describes, so a backup or a copy of that folder carries it along.
const RECORD_FILE = ".wrenbarrow-mods.json";

/** @param {Server} s */
function modsFolderOf(s) {
  return path.join(s.folder, fitOf(s).folder);
}

/** @param {unknown} v */
const text = (v) => (typeof v === "string" ? v : "");
/** @param {unknown} v @returns {string[]} */
const texts = (v) => (Array.isArray(v) ? v.filter((x) => typeof x === "string") : []);

/** The record of the folder; an unreadable one counts as empty, and its files then show as put there by hand. @param {string} folder @returns {ModRecord} */
function readRecord(folder) {
  let raw;
  try {
    raw = JSON.parse(fs.readFileSync(path.join(folder, RECORD_FILE), "utf8"));
  } catch {
    return { mods: [], playersNeed: [] };
  }
  const list = (/** @type {unknown} */ v) => (Array.isArray(v) ? v.filter(isObject) : []);
  return {
    mods: list(raw?.mods)
      .filter((m) => text(m.projectId) && text(m.file) && path.basename(text(m.file)) === m.file)
      .map((m) => ({
        projectId: m.projectId,
        slug: text(m.slug) || m.projectId,
        title: text(m.title) || m.file,
        versionId: text(m.versionId),
        versionNumber: text(m.versionNumber),
        file: m.file,
        size: Number.isSafeInteger(m.size) ? m.size : -1,
        clientSide: text(m.clientSide),
        incompatible: texts(m.incompatible),
        requires: texts(m.requires),
      })),
    playersNeed: list(raw?.playersNeed)
      .filter((m) => text(m.projectId) && text(m.title))
      .map((m) => ({ projectId: m.projectId, slug: text(m.slug) || m.projectId, title: m.title, neededBy: texts(m.neededBy) })),
  };
}

/** @param {string} folder @param {ModRecord} record */
function writeRecord(folder, record) {
  fs.mkdirSync(folder, { recursive: true });
  writeAtomic(path.join(folder, RECORD_FILE), JSON.stringify(record, null, 2));
}

/** @param {string} folder @returns {Map<string, number>} the jar files there and their sizes */
function jarsIn(folder) {
  /** @type {Map<string, number>} */
  const jars = new Map();
  let entries = [];
  try {
    entries = fs.readdirSync(folder, { withFileTypes: true });
  } catch {
    return jars;
  }
  for (const e of entries) {
    if (!e.isFile() || !/\.jar$/i.test(e.name)) continue;
    try {
      jars.set(e.name, fs.statSync(path.join(folder, e.name)).size);
    } catch {}
  }
  return jars;
}

/**
 * What the folder holds. A recorded mod whose file is gone drops out; one whose file was replaced
 * (another size) shows as put there by hand, since we no longer know what it is.
 * @param {Server} s
 */
function installedMods(s) {
  const fit = fitOf(s);
  const folder = modsFolderOf(s);
  const record = readRecord(folder);
  const jars = jarsIn(folder);
  const ours = record.mods.filter((m) => jars.get(m.file) === m.size);
  const ourFiles = new Set(ours.map((m) => m.file));
  const byHand = [...jars.keys()].filter((f) => !ourFiles.has(f)).sort((a, b) => a.localeCompare(b));
  const installedIds = new Set(ours.map((m) => m.projectId));
  // What the players' games need: mods on both sides, and client-only ones an install named.
  /** @type {Map<string, PlayersMod>} */
  const playersNeed = new Map();
  for (const m of ours) if (m.clientSide === "required") playersNeed.set(m.projectId, { projectId: m.projectId, slug: m.slug, title: m.title, neededBy: [] });
  for (const m of record.playersNeed) if (!installedIds.has(m.projectId)) playersNeed.set(m.projectId, m);
  return { folder: fit.folder, kind: fit.kind, ours, byHand, playersNeed: [...playersNeed.values()] };
}

module.exports = { RECORD_FILE, modsFolderOf, readRecord, writeRecord, installedMods };
