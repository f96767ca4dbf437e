"use strict";

// Taking a backup of a server's folder that can be trusted: the world saved and not
// written to while it is copied, room checked first, nothing half-made left behind.

const path = require("node:path");
const { fileOps } = require("./file-ops");
const { copyTree, measureTree, HeldFileError } = require("./tree-copy");
const { formatBytes } = require("../shared/size-text");

/** The folder a backup is built in; a name ending so is never a finished backup. */
const PARTIAL = ".partial";

/** The game's "Saved the game" (older versions: "the world"), not a player's chat line. */
const SAVE_CONFIRMATION = /\]: Saved the (game|world)\s*$/;

/**
 * The game holds every world's session.lock exclusively while it runs; it only marks
 * which process owns the world and is made anew at each start.
 * @type {import("./tree-copy").Skip}
 */
const leaveOutLocks = (rel, entry) => entry.name === "session.lock" && !entry.isDirectory();

/**
 * @typedef {{ send(line: string): void, waitForLine(pattern: RegExp, ms: number): Promise<boolean> }} GameConsole
 * @typedef {{ folder: string, backupDir: string, name: string, console: GameConsole | null, saveWaitMs: number }} BackupJob
 */

/**
 * Copies `job.folder` to `job.backupDir`/`job.name`. With a console, the server is running:
 * saving is turned off and flushed first and always turned back on.
 * Throws with a message for the user; an error without one comes from the file system.
 * @param {BackupJob} job @returns {Promise<{ path: string, bytes: number, files: number }>}
 */
async function takeBackup(job) {
  const target = path.join(job.backupDir, job.name);
  const partial = target + PARTIAL;
  await fileOps.mkdir(job.backupDir);
  const size = await measureTree(job.folder, leaveOutLocks);
  const space = await fileOps.statfs(job.backupDir);
  const free = space.bavail * space.bsize;
  if (free < size.bytes) {
    throw new Error(`백업할 공간이 부족합니다. ${formatBytes(size.bytes)}가 필요한데 ${formatBytes(free)}만 남아 있습니다: ${job.backupDir}`);
  }
  const game = job.console;
  try {
    if (game) {
      const saved = game.waitForLine(SAVE_CONFIRMATION, job.saveWaitMs);
      game.send("save-off");
      game.send("save-all flush");
      if (!(await saved)) {
        throw new Error(`서버가 ${Math.round(job.saveWaitMs / 1000)}초 안에 저장을 마치지 않아 백업하지 않았습니다. 서버 콘솔을 확인하고 다시 시도하세요.`);
      }
    }
    try {
      await copyTree(job.folder, partial, leaveOutLocks);
      await fileOps.rename(partial, target);
    } catch (err) {
      await fileOps.remove(partial).catch(() => {});
      if (err instanceof HeldFileError) throw new Error(`다른 프로그램이 쓰고 있는 파일이 있어 백업하지 못했습니다: ${err.rel}`);
      throw err;
    }
  } finally {
    if (game) game.send("save-on");
  }
  return { path: target, ...size };
}

/**
 * Removes the half-made backups that an ended app left in `backupDir`.
 * @param {string} backupDir @returns {Promise<string[]>} the names removed
 */
async function removePartialBackups(backupDir) {
  let entries;
  try {
    entries = await fileOps.readdir(backupDir);
  } catch {
    return [];
  }
  const removed = [];
  for (const e of entries) {
    if (!e.isDirectory() || !e.name.endsWith(PARTIAL)) continue;
    await fileOps.remove(path.join(backupDir, e.name));
    removed.push(e.name);
  }
  return removed;
}

module.exports = { takeBackup, removePartialBackups, PARTIAL };
