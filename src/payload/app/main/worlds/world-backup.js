"use strict";

// Taking a backup of a server's folder that can be trusted: the world saved and not
// written to while it is copied, room checked first, nothing half-made left behind.

const path = require("node:path");
const { fileOps, renameFolder, entryKind } = require("../platform/file-ops");
const { HeldFileError, LinkError } = require("./tree-copy");
const { planSnapshot, takeSnapshot, removeSnapshot } = require("./snapshot");
const { DOWNLOAD_PREFIX } = require("../platform/paths");
const { formatBytes } = require("../../shared/size-text");

/** The folder a backup is built in; a name ending so is never a finished backup. */
const PARTIAL = ".partial";

/**
 * The game's own "Saved the game" (older versions: "the world") as its server thread logs it:
 * vanilla "[12:00:00] [Server thread/INFO]: ", Forge adding its logger "[minecraft/MinecraftServer]",
 * Paper and Spigot "[12:00:00 INFO]: ". A player's chat line only ever holds it after its own start.
 */
const SAVE_CONFIRMATION = /^\[\d\d:\d\d:\d\d(\] \[Server thread\/INFO\]( \[[\w.\/]+\])?| INFO\]): Saved the (game|world)\s*$/;

/**
 * The game holds every world's session.lock exclusively while it runs; it only marks
 * which process owns the world and is made anew at each start. A version change's download
 * left by an ended app is no part of the server.
 * @type {import("./tree-copy").Skip}
 */
const leaveOut = (rel, entry) => (entry.name === "session.lock" && !entry.isDirectory()) || (rel === entry.name && entry.name.startsWith(DOWNLOAD_PREFIX));

/**
 * @typedef {{ send(line: string): void, waitForLine(pattern: RegExp, ms: number): Promise<boolean> }} GameConsole
 * @typedef {{
 *   folder: string, backupDir: string, name: string, console: GameConsole | null, saveWaitMs: number,
 *   previous: string | null, links: boolean, onProgress?: import("./snapshot").OnProgress,
 * }} BackupJob
 */

/**
 * Backs `job.folder` up as `job.backupDir`/`job.name`, linking what has not changed since the
 * backup `job.previous` when `job.links`. With a console, the server is running: saving is turned
 * off and flushed first and always turned back on. The worlds must be whole; a file outside them
 * that stays held (a plugin's database) is left out and named in `leftOut`.
 * Throws with a message for the user; an error without one comes from the file system.
 * @param {BackupJob} job
 * @returns {Promise<{ path: string, bytes: number, files: number, copiedBytes: number, linkedFiles: number, linkRefusal: unknown, saveOffMs: number, leftOut: string[] }>}
 */
async function takeBackup(job) {
  const target = path.join(job.backupDir, job.name);
  const partial = target + PARTIAL;
  await fileOps.mkdir(job.backupDir);
  const plan = await planSnapshot({ from: job.folder, previous: job.previous, links: job.links, skip: leaveOut }).catch(explainLink);
  const space = await fileOps.statfs(job.backupDir);
  const free = space.bavail * space.bsize;
  if (free < plan.toCopy) {
    throw new Error(`백업할 공간이 부족합니다. ${formatBytes(plan.toCopy)}가 필요한데 ${formatBytes(free)}만 남아 있습니다: ${job.backupDir}`);
  }
  const game = job.console;
  const worlds = await worldFolders(job.folder);
  const outsideWorlds = (/** @type {string} */ rel) => !worlds.has(rel.split(path.sep)[0]);
  let saveOffAt = 0;
  let saveOffMs = 0;
  let made;
  try {
    if (game) {
      saveOffAt = Date.now();
      const saved = game.waitForLine(SAVE_CONFIRMATION, job.saveWaitMs);
      game.send("save-off");
      game.send("save-all flush");
      if (!(await saved)) {
        throw new Error(`서버가 ${Math.round(job.saveWaitMs / 1000)}초 안에 저장을 마치지 않아 백업하지 않았습니다. 서버 콘솔을 확인하고 다시 시도하세요.`);
      }
    }
    try {
      made = await takeSnapshot({ from: job.folder, to: partial, previous: job.previous, links: job.links, skip: leaveOut, mayLeaveOut: outsideWorlds, total: plan, onProgress: job.onProgress });
      await renameFolder(partial, target);
    } catch (err) {
      await removeSnapshot(partial, job.previous ? [job.previous] : []).catch(() => {});
      if (err instanceof HeldFileError) throw new Error(`다른 프로그램이 쓰고 있는 파일이 있어 백업하지 못했습니다: ${err.rel}`);
      explainLink(err);
    }
  } finally {
    if (game) {
      game.send("save-on");
      saveOffMs = Date.now() - saveOffAt;
    }
  }
  return { path: target, ...made, saveOffMs };
}

/**
 * The server's worlds: the folders at its top that hold a level.dat (the fork keeps the nether
 * and the end in worlds of their own, plugins add more).
 * @param {string} folder @returns {Promise<Set<string>>}
 */
async function worldFolders(folder) {
  const worlds = new Set();
  for (const e of await fileOps.readdir(folder)) {
    if ((await entryKind(folder, e)) !== "dir") continue;
    try {
      await fileOps.lstat(path.join(folder, e.name, "level.dat"));
      worlds.add(e.name);
    } catch {}
  }
  return worlds;
}

/** @param {unknown} err @returns {never} */
function explainLink(err) {
  if (err instanceof LinkError) {
    throw new Error(`서버 폴더에 다른 곳을 가리키는 링크(심볼릭 링크나 정션)가 있어 백업하지 않았습니다. 링크가 가리키는 파일은 백업에 들어가지 않습니다. 링크 대신 실제 파일이나 폴더를 두세요: ${err.rel}`);
  }
  throw err;
}

/**
 * Removes the half-made or half-deleted backups that an ended app left in `backupDir`; they may
 * share files with the whole ones.
 * @param {string} backupDir @returns {Promise<string[]>} the names removed
 */
async function removePartialBackups(backupDir) {
  let entries;
  try {
    entries = await fileOps.readdir(backupDir);
  } catch {
    return [];
  }
  /** @type {string[]} */
  const partial = [];
  /** @type {string[]} */
  const whole = [];
  for (const e of entries) {
    if ((await entryKind(backupDir, e)) !== "dir") continue;
    (e.name.endsWith(PARTIAL) ? partial : whole).push(e.name);
  }
  for (const name of partial) await removeSnapshot(path.join(backupDir, name), whole.map((n) => path.join(backupDir, n)));
  return partial;
}

module.exports = { takeBackup, removePartialBackups, PARTIAL, SAVE_CONFIRMATION };
