"use strict";

// Owns the backups of each server's folder: taking one (also while the server runs), listing, restoring,
// deleting, and putting right at start what an ended app left of them.

const fs = require("node:fs");
const fsp = require("node:fs/promises");
const path = require("node:path");
const { limits } = require("../platform/limits");
const { backupsRoot } = require("../platform/paths");
const { stamp } = require("../platform/stamp");
const { describeFsError } = require("../platform/error-text");
const { runtimeOf, appendLog } = require("../servers/runtimes");
const { waitForLine, sendRaw } = require("../servers/server-process");
const { openInFileManager } = require("../servers/server-files");
const { measureTree } = require("./tree-copy");
const { fileOps, renameFolder } = require("../platform/file-ops");
const { takeBackup, removePartialBackups, PARTIAL } = require("./world-backup");
const worldRestore = require("./world-restore");
const { WORK, workOn, runWork } = require("../servers/server-work");
const { versionOf, restoreVersion } = require("./backup-version");

/** @typedef {import("../servers/settings").Server} Server */

const BACKUP_NAME = /^(before-restore-)?\d{8}-\d{6}(-\d+)?$/;

/** @param {Server} s */
function backupDirOf(s) {
  return path.join(backupsRoot(), `${path.basename(s.folder)}-${s.id.slice(0, 8)}`);
}

/** @param {string} dir @param {string} prefix */
function freeName(dir, prefix) {
  let name = prefix;
  for (let n = 2; fs.existsSync(path.join(dir, name)) || fs.existsSync(path.join(dir, name + PARTIAL)); n++) name = `${prefix}-${n}`;
  return name;
}

/** @param {Server} s @param {string} dir @param {string[]} [leftOut] held files outside the worlds that the backup lacks */
async function writeBackupInfo(s, dir, leftOut = []) {
  const size = await measureTree(dir);
  await fsp.writeFile(dir + ".json", JSON.stringify({ server: s.name, ...versionOf(s), createdAt: new Date().toISOString(), ...size, leftOut }));
}

/** @param {Server} s */
function refuseWhileWorking(s) {
  const work = workOn(s);
  if (work) throw new Error(`지금은 ${work} 중입니다. 끝난 뒤 다시 시도하세요.`);
}

/**
 * Backs up a server's folder, also while it runs, and gives the backup's name and the held
 * files outside its worlds that it lacks. Other parts of the app call this before they change a server.
 * @param {Server} s @param {string} [prefix] @returns {Promise<{ name: string, leftOut: string[] }>}
 */
async function backupServer(s, prefix = "") {
  const rt = runtimeOf(s.id);
  refuseWhileWorking(s);
  if (rt.status === "starting") throw new Error("서버가 시작되는 중에는 백업할 수 없습니다. 시작이 끝난 뒤 다시 시도하세요.");
  if (rt.status === "stopping") throw new Error("서버가 멈추는 중에는 백업할 수 없습니다. 멈춘 뒤 다시 시도하세요.");
  if (rt.outside) throw new Error("앱 밖에서 실행 중인 서버는 백업할 수 없습니다. 먼저 '중지'로 멈추세요.");
  if (!fs.existsSync(s.folder)) throw new Error(`서버 폴더가 없습니다: ${s.folder}`);
  const dir = backupDirOf(s);
  return runWork(s, WORK.backup, async () => {
    await fsp.mkdir(dir, { recursive: true });
    const name = freeName(dir, prefix + stamp());
    const game = rt.proc && rt.status === "running" ? { send: (/** @type {string} */ line) => sendRaw(s, line), waitForLine: (/** @type {RegExp} */ p, /** @type {number} */ ms) => waitForLine(s, p, ms) } : null;
    let leftOut;
    try {
      ({ leftOut } = await takeBackup({ folder: s.folder, backupDir: dir, name, console: game, saveWaitMs: limits.saveWaitMs }));
    } catch (err) {
      // Refusals come worded; the file system's own errors are worded here.
      throw /** @type {any} */ (err).code ? new Error(`백업하지 못했습니다: ${describeFsError(err)}`) : err;
    }
    // The backup is whole without its description; the list then shows no size for it.
    await writeBackupInfo(s, path.join(dir, name), leftOut).catch(() => {});
    appendLog(s, `[Wrenbarrow] 백업을 만들었습니다: ${path.join(dir, name)}${leftOut.length ? `. ${leftOutText(leftOut)}` : ""}`);
    return { name, leftOut };
  });
}

/** What a backup lacks, in the user's words. @param {string[]} leftOut */
function leftOutText(leftOut) {
  return `다른 프로그램(플러그인 등)이 쓰고 있어 빠진 파일: ${leftOut.join(", ")}`;
}

/** @param {Server} s */
async function listBackups(s) {
  const dir = backupDirOf(s);
  let names;
  try {
    names = await fsp.readdir(dir);
  } catch {
    return [];
  }
  const list = [];
  for (const name of names) {
    if (!BACKUP_NAME.test(name)) continue;
    const full = path.join(dir, name);
    let st;
    try {
      st = await fsp.stat(full);
    } catch {
      continue;
    }
    if (!st.isDirectory()) continue;
    let meta = {};
    try {
      meta = JSON.parse(await fsp.readFile(full + ".json", "utf8"));
    } catch {}
    const m = /** @type {any} */ (meta);
    list.push({
      name,
      path: full,
      createdAt: typeof m.createdAt === "string" ? m.createdAt : st.mtime.toISOString(),
      bytes: typeof m.bytes === "number" ? m.bytes : null,
      beforeRestore: name.startsWith("before-restore-"),
      leftOut: Array.isArray(m.leftOut) ? m.leftOut.filter((/** @type {unknown} */ f) => typeof f === "string") : [],
    });
  }
  list.sort((a, b) => (a.createdAt < b.createdAt ? 1 : -1));
  return list;
}

/** @param {Server} s @param {unknown} name */
function backupArg(s, name) {
  if (typeof name !== "string" || !BACKUP_NAME.test(name)) throw new Error("잘못된 백업 이름입니다.");
  const full = path.join(backupDirOf(s), name);
  try {
    if (!fs.statSync(full).isDirectory()) throw new Error();
  } catch {
    throw new Error(`백업을 찾을 수 없습니다: ${name}`);
  }
  return full;
}

/** @param {Server} s @param {unknown} name */
async function restoreBackup(s, name) {
  const rt = runtimeOf(s.id);
  if (rt.proc || rt.outside) throw new Error("서버가 실행 중일 때는 되살릴 수 없습니다. 먼저 서버를 멈추세요.");
  refuseWhileWorking(s);
  const source = backupArg(s, name);
  const backup = /** @type {string} */ (name);
  const dir = backupDirOf(s);
  return runWork(s, WORK.restore, async () => {
    const when = stamp();
    const { kept } = await worldRestore.restoreBackup({ folder: s.folder, backupDir: dir, source, backup, asideName: freeName(dir, "before-restore-" + when), stamp: when });
    const keptAsBackup = kept !== null && path.dirname(kept) === dir;
    // The state kept aside is described with the version it had, before the restored one is put back.
    if (keptAsBackup) await writeBackupInfo(s, kept).catch(() => {});
    const version = await restoreVersion(s, source).catch(() => null);
    appendLog(s, `[Wrenbarrow] ${backup} 백업으로 되살렸습니다.${version ? ` 서버 버전도 백업 때의 ${version}(으)로 되돌렸습니다.` : ""} 되살리기 전 상태: ${kept ?? "(없음)"}`);
    return { aside: keptAsBackup ? path.basename(kept) : null, kept, version };
  });
}

/** What the start found of a restore that an ended app left, for the window to show. @type {string[]} */
const recoveryNotices = [];

/** Removes the half-made backups an ended app left and finishes or undoes its restore. @param {Server} s */
async function recoverBackups(s) {
  const dir = backupDirOf(s);
  await removePartialBackups(dir);
  const r = await worldRestore.recoverRestore(dir);
  if (!r) return;
  if (r.outcome === "finished" && r.kept && path.dirname(r.kept) === dir) await writeBackupInfo(s, r.kept).catch(() => {});
  if (r.outcome === "finished") await restoreVersion(s, path.join(dir, r.journal.backup)).catch(() => null);
  const text = worldRestore.recoveryNotice(r);
  appendLog(s, `[Wrenbarrow] ${text}`);
  recoveryNotices.push(text);
}

/** @param {Server} s @param {unknown} name */
async function deleteBackup(s, name) {
  const full = backupArg(s, name);
  // A removal that a held file stops halfway must not leave half a backup listed as one.
  try {
    await renameFolder(full, full + PARTIAL);
  } catch (err) {
    throw new Error(`백업을 지우지 못했습니다. 백업은 그대로 있습니다: ${describeFsError(err)}`);
  }
  await fsp.rm(full + ".json", { force: true });
  // What a held file keeps of it is removed at the next start.
  await fileOps.remove(full + PARTIAL).catch(() => {});
  return true;
}

/** @param {Server} s */
async function openBackupsFolder(s) {
  const dir = backupDirOf(s);
  await fsp.mkdir(dir, { recursive: true });
  return openInFileManager(dir);
}

module.exports = { leftOutText, backupServer, listBackups, restoreBackup, recoverBackups, recoveryNotices, deleteBackup, openBackupsFolder };
