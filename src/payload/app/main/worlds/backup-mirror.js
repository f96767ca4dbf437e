"use strict";

// Owns the second place of a server's backups (a USB disk, a second drive): where it is, that it
// holds the same backups, each linked to the one before it there too, and that a place out of reach
// (a drive unplugged) is reported and caught up on after the next backup, never failing the backup.

const path = require("node:path");
const { fileOps, renameFolder, entryKind } = require("../platform/file-ops");
const { takeSnapshot, removeSnapshot } = require("./snapshot");
const { PARTIAL, removePartialBackups } = require("./world-backup");
const { DamagedBackupError, readManifest } = require("./backup-manifest");
const { describeFsError } = require("../platform/error-text");
const { objectArg } = require("../platform/input-checks");
const { changeServer } = require("../servers/settings");
const { appendLog } = require("../servers/runtimes");
const { isWithin } = require("../platform/synced-folders");
const { notify } = require("../platform/balloons");

/** @typedef {import("../servers/settings").Server} Server */

/** How the last mirroring of each server went. @type {Map<string, { at: string, ok: boolean, message: string }>} */
const lastMirror = new Map();

/**
 * A copy hashes what it read, so a backup that changed since it was made would pass its damage on
 * under a fresh manifest; the two manifests must agree.
 * @param {string} original @param {string} copy
 */
async function sameManifests(original, copy) {
  const [a, b] = await Promise.all([readManifest(original), readManifest(copy)]);
  if (!a || !b) return;
  for (const [rel, e] of a) if (b.get(rel)?.sha256 !== e.sha256) throw new DamagedBackupError(rel, b.has(rel) ? "changed" : "missing");
  for (const rel of b.keys()) if (!a.has(rel)) throw new DamagedBackupError(rel, "extra");
}

/**
 * @typedef {{ from: string, to: string, names: string[] }} MirrorJob
 *   from the server's backups folder, to its folder in the second place, names its whole backups oldest first
 */

/** The whole backups in `dir`, by name. @param {string} dir */
async function backupsIn(dir) {
  const names = new Set();
  for (const e of await fileOps.readdir(dir)) {
    if (!e.name.endsWith(PARTIAL) && (await entryKind(dir, e)) === "dir") names.add(e.name);
  }
  return names;
}

/**
 * Makes `job.to` hold the backups `job.names` of `job.from` and no others. Throws when the place
 * cannot be reached or written; what was mirrored before the failure stays.
 * @param {MirrorJob} job
 * @returns {Promise<{ copied: string[], removed: string[], linkRefusal: unknown }>}
 */
async function mirrorBackups(job) {
  await fileOps.mkdir(job.to);
  await removePartialBackups(job.to);
  const present = await backupsIn(job.to);
  const wanted = new Set(job.names);
  /** @type {string[]} */
  const removed = [];
  for (const name of present) {
    // A name freed by a deletion can be taken again within the same second by a new backup.
    if (wanted.has(name) && (await sameManifests(path.join(job.from, name), path.join(job.to, name)).then(() => true, () => false))) continue;
    await removeSnapshot(path.join(job.to, name), [...present].filter((n) => n !== name).map((n) => path.join(job.to, n)));
    await fileOps.remove(path.join(job.to, name + ".json"));
    present.delete(name);
    removed.push(name);
  }
  /** @type {string[]} */
  const copied = [];
  /** @type {unknown} */
  let linkRefusal = null;
  let previous = null;
  for (const name of job.names) {
    const target = path.join(job.to, name);
    if (present.has(name)) {
      previous = target;
      continue;
    }
    const made = await takeSnapshot({ from: path.join(job.from, name), to: target + PARTIAL, previous, links: true });
    try {
      await sameManifests(path.join(job.from, name), target + PARTIAL);
    } catch (err) {
      await removeSnapshot(target + PARTIAL, previous ? [previous] : []);
      throw err;
    }
    await renameFolder(target + PARTIAL, target);
    // The description only gives the list its date and size; the backup is whole without it.
    await fileOps.copyFile(path.join(job.from, name + ".json"), path.join(job.to, name + ".json")).catch(() => {});
    linkRefusal ??= made.linkRefusal;
    copied.push(name);
    previous = target;
  }
  return { copied, removed, linkRefusal };
}

/** @param {Server} s @returns {string} the second place, or "" */
function mirrorOf(s) {
  return typeof s.backupMirror === "string" && path.isAbsolute(s.backupMirror) ? s.backupMirror : "";
}

/**
 * Brings the server's second place up to its backups; a failure is reported, not thrown.
 * @param {Server} s @param {string} backupDir @param {string[]} names whole backups, oldest first
 */
async function mirrorServerBackups(s, backupDir, names) {
  const mirror = mirrorOf(s);
  if (!mirror) return;
  const to = path.join(mirror, path.basename(backupDir));
  const at = new Date().toISOString();
  try {
    const r = await mirrorBackups({ from: backupDir, to, names });
    const linkNote = r.linkRefusal ? ` 이 위치는 하드 링크를 쓸 수 없어(${describeFsError(r.linkRefusal)}) 파일을 모두 복사했습니다.` : "";
    lastMirror.set(s.id, { at, ok: true, message: `백업 ${names.length}개가 두 번째 위치에 있습니다.${linkNote}` });
    if (r.copied.length) appendLog(s, `[Wrenbarrow] 두 번째 위치에 백업을 옮겨 두었습니다: ${r.copied.join(", ")} (${to})${linkNote}`);
  } catch (err) {
    const message = `두 번째 위치(${mirror})에 백업을 옮기지 못했습니다. 다음 백업 때 다시 시도합니다: ${describeFsError(err)}`;
    lastMirror.set(s.id, { at, ok: false, message });
    appendLog(s, `[Wrenbarrow] ${message}`);
    notify(`'${s.name}' 서버 백업을 두 번째 위치에 옮기지 못했습니다`, message);
  }
}

/** @param {Server} s */
function backupMirror(s) {
  return { folder: mirrorOf(s), last: lastMirror.get(s.id) ?? null };
}

/**
 * Sets or clears (an empty folder) the server's second place. It must be a folder of its own, not
 * one of the server's or the backups' folders, which the copies would land in.
 * @param {Server} s @param {unknown} value @param {string} backupsHome
 */
function setBackupMirror(s, value, backupsHome) {
  const v = objectArg(value);
  const folder = typeof v.folder === "string" ? v.folder.trim() : "";
  if (folder && (!path.isAbsolute(folder) || /[\u0000-\u001f]/.test(folder))) throw new Error("두 번째 위치는 드라이브부터 쓴 폴더 경로여야 합니다. 예: E:\\Wrenbarrow 백업");
  for (const taken of [s.folder, backupsHome]) {
    if (folder && (isWithin(folder, taken) || isWithin(taken, folder))) throw new Error(`두 번째 위치는 서버 폴더나 백업 폴더와 겹치지 않는 곳이어야 합니다: ${taken}`);
  }
  changeServer(s, { backupMirror: folder ? path.resolve(folder) : "" });
  lastMirror.delete(s.id);
  return backupMirror(s);
}

module.exports = { mirrorBackups, mirrorServerBackups, backupMirror, setBackupMirror };
