"use strict";

// Owns moving a server out of a synced folder so that no step can lose it: the folder is copied,
// the copy is read back against the hashes taken as it was written, the server is switched to it,
// and the old folder stays until the user removes it.

const path = require("node:path");
const { fileOps, renameFolder } = require("../platform/file-ops");
const { copyTree, copyOneFile, walkFiles } = require("./tree-copy");
const { describeFsError } = require("../platform/error-text");
const { syncedFolder } = require("../platform/synced-folders");
const { localRoot } = require("../platform/paths");
const { changeServerOrKeep } = require("../servers/settings");
const { runtimeOf, appendLog } = require("../servers/runtimes");
const { backupDirOf } = require("./backups");
const { WORK, workOn, runWork } = require("../servers/server-work");

/** @typedef {import("../servers/settings").Server} Server */

/** The copy being made; a folder so named is never a server. */
const MOVING = ".moving";

/**
 * Copies `from` into the new folder `to` and reads the copy back against what was written.
 * @param {string} from @param {string} to
 */
async function copyVerified(from, to) {
  /** @type {Map<string, string>} */
  const written = new Map();
  await copyTree(from, to, () => false, {
    placeFile: async (source, target, rel) => {
      written.set(rel, await copyOneFile(source, target, rel, fileOps.copyHashed));
    },
  });
  let found = 0;
  await walkFiles(to, () => false, async (rel) => {
    found++;
    if ((await fileOps.hashFile(path.join(to, rel))) !== written.get(rel)) throw new Error(`옮긴 파일을 다시 읽어 보니 원래 파일과 다릅니다: ${rel}`);
  });
  if (found !== written.size) throw new Error("옮긴 폴더의 파일 수가 원래 폴더와 다릅니다.");
}

/**
 * @typedef {{
 *   folder: string, backupDir: string, into: string, newBackupDir: string,
 *   switchTo: (folder: string, backupDir: string) => void,
 * }} MoveJob
 * switchTo makes the server use the new places and saves that, or throws and changes nothing
 */

/**
 * Moves the stopped server's folder `job.folder` to `job.into` (a new folder of the same name) and,
 * where the disk allows it without a copy, its backups to `job.newBackupDir`.
 * Throws with a message for the user that says where the server is.
 * @param {MoveJob} job @returns {Promise<{ folder: string, backupDir: string, backupsMoved: boolean }>}
 */
async function moveServer(job) {
  const target = job.into;
  const staging = target + MOVING;
  const synced = await syncedFolder(target);
  if (synced) throw new Error(`옮길 곳도 동기화되는 폴더(${synced}) 안에 있어 옮기지 않았습니다.`);
  if (await fileOps.lstat(target).then(() => true, () => false)) throw new Error(`옮길 곳에 같은 이름의 폴더가 이미 있습니다. 그 폴더를 치우고 다시 시도하세요: ${target}`);
  const unchanged = (/** @type {unknown} */ err) => new Error(`서버를 옮기지 못했습니다. 서버는 그대로 원래 폴더에 있습니다: ${job.folder} (${describeFsError(err)})`);
  try {
    // An earlier move that the app did not finish left its copy.
    await fileOps.remove(staging);
    await fileOps.mkdir(path.dirname(target));
    await copyVerified(job.folder, staging);
    await renameFolder(staging, target);
  } catch (err) {
    await fileOps.remove(staging).catch(() => {});
    throw unchanged(err);
  }
  // The backups share files by hard links, which only a rename on the same drive keeps.
  let backupDir = job.backupDir;
  const hasBackups = await fileOps.lstat(job.backupDir).then(() => true, () => false);
  if (hasBackups && !(await fileOps.lstat(job.newBackupDir).then(() => true, () => false))) {
    try {
      await fileOps.mkdir(path.dirname(job.newBackupDir));
      await renameFolder(job.backupDir, job.newBackupDir);
      backupDir = job.newBackupDir;
    } catch {}
  }
  try {
    job.switchTo(target, backupDir);
  } catch (err) {
    if (backupDir !== job.backupDir) await renameFolder(backupDir, job.backupDir).catch(() => {});
    await fileOps.remove(target).catch(() => {});
    throw unchanged(err);
  }
  return { folder: target, backupDir, backupsMoved: backupDir !== job.backupDir };
}

/**
 * Moves a stopped server and its backups to the user's own folder that no sync client keeps.
 * @param {Server} s
 */
async function moveServerOutOfSync(s) {
  const rt = runtimeOf(s.id);
  if (rt.proc || rt.outside) throw new Error("서버가 실행 중일 때는 옮길 수 없습니다. 먼저 서버를 중지하세요.");
  const work = workOn(s);
  if (work) throw new Error(`지금은 ${work} 중입니다. 끝난 뒤 다시 시도하세요.`);
  const old = s.folder;
  const backupDir = backupDirOf(s);
  return runWork(s, WORK.serverMove, async () => {
    const r = await moveServer({
      folder: old,
      backupDir,
      into: path.join(localRoot(), path.basename(old)),
      newBackupDir: path.join(localRoot(), "backups", path.basename(backupDir)),
      switchTo: (folder, movedBackups) => {
        changeServerOrKeep(s, { folder, backupsFolder: path.dirname(movedBackups) });
      },
    });
    appendLog(s, `[Wrenbarrow] 서버를 옮겼습니다: ${old} → ${r.folder}. 원래 폴더는 지우지 않았습니다.`);
    return { ...r, old };
  });
}

module.exports = { moveServer, moveServerOutOfSync };
