"use strict";

// Owns a backup's manifest: one line per file (path, size, modification time, SHA-256), written as
// the copy goes and closed by a last line, so a manifest without it never vouches for a backup.

const fsp = require("node:fs/promises");
const path = require("node:path");
const { DOWNLOAD_PREFIX } = require("../platform/paths");

/** Inside the backup, so it goes wherever the folder goes; the prefix keeps it out of every copy of a server. */
const MANIFEST = `${DOWNLOAD_PREFIX}manifest.jsonl`;

/** @typedef {{ path: string, size: number, mtimeMs: number, sha256: string }} ManifestEntry */

/** What is wrong with one file of a backup, worded for the user. */
class DamagedBackupError extends Error {
  /** @param {string} rel @param {"missing" | "changed" | "extra" | "manifest"} problem */
  constructor(rel, problem) {
    const what = { missing: "파일이 없습니다", changed: "파일이 백업할 때와 다릅니다", extra: "백업할 때 없던 파일이 있습니다", manifest: "백업의 파일 목록이 망가졌습니다" }[problem];
    super(`${what}: ${rel}`);
    this.rel = rel;
    this.problem = problem;
  }
}

/** Manifests name files with "/" on every system, so a backup reads the same after a copy elsewhere. @param {string} rel */
function manifestPath(rel) {
  return rel.split(path.sep).join("/");
}

/** @param {string} backup */
async function createManifest(backup) {
  const fh = await fsp.open(path.join(backup, MANIFEST), "wx");
  let files = 0;
  let bytes = 0;
  return {
    /** @param {ManifestEntry} entry */
    async add(entry) {
      await fh.write(JSON.stringify(entry) + "\n");
      files++;
      bytes += entry.size;
    },
    async close() {
      await fh.write(JSON.stringify({ complete: true, files, bytes }) + "\n");
      await fh.sync();
      await fh.close();
    },
    /** After a failure: the half-written manifest goes with its folder. */
    abandon: () => fh.close().catch(() => {}),
  };
}

/**
 * The manifest of `backup` by path, or null when it has none (made by an older version).
 * One that is damaged or was never finished throws: it must not pass for a missing one.
 * @param {string} backup @returns {Promise<Map<string, ManifestEntry> | null>}
 */
async function readManifest(backup) {
  let text;
  try {
    text = await fsp.readFile(path.join(backup, MANIFEST), "utf8");
  } catch (err) {
    if (/** @type {any} */ (err).code === "ENOENT") return null;
    throw err;
  }
  const damaged = new DamagedBackupError(MANIFEST, "manifest");
  /** @type {Map<string, ManifestEntry>} */
  const entries = new Map();
  for (const line of text.split("\n")) {
    if (!line) continue;
    let v;
    try {
      v = JSON.parse(line);
    } catch {
      throw damaged;
    }
    if (v.complete === true) {
      if (v.files !== entries.size) throw damaged;
      return entries;
    }
    if (typeof v.path !== "string" || typeof v.size !== "number" || typeof v.mtimeMs !== "number" || typeof v.sha256 !== "string") throw damaged;
    entries.set(v.path, v);
  }
  throw damaged;
}

module.exports = { MANIFEST, DamagedBackupError, manifestPath, createManifest, readManifest };
