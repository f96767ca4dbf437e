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
const { renameFolder } = require("../platform/file-ops");
const { takeBackup, removePartialBackups, PARTIAL } = require("./world-backup");
const { copyOutVerified, verifySnapshot, removeSnapshot } = require("./snapshot");
const { MANIFEST } = require("./backup-manifest");
const worldRestore = require("./world-restore");
const { WORK, workOn, runWork, quitWaitsFor } = require("../servers/server-work");
const { textArg } = require("../platform/input-checks");
const { syncedFolder } = require("../platform/synced-folders");
const { mirrorServerBackups } = require("./backup-mirror");
const { importWorld, worldFolderName } = require("./world-import");
const { zipFolder } = require("./zip-write");
const { versionOf, restoreVersion } = require("./backup-version");

/** @typedef {import("../servers/settings").Server} Server */

const NOTE_MAX = 100;
const BACKUP_NAME = /^(before-restore-)?\d{8}-\d{6}(-\d+)?$/;

/** The folder that holds the backups of every server kept with `s`. @param {Server} s */
function backupsHomeOf(s) {
  return typeof s.backupsFolder === "string" && path.isAbsolute(s.backupsFolder) ? s.backupsFolder : backupsRoot();
}

/** @param {Server} s */
function backupDirOf(s) {
  return path.join(backupsHomeOf(s), `${path.basename(s.folder)}-${s.id.slice(0, 8)}`);
}

/** @param {string} dir @param {string} prefix */
function freeName(dir, prefix) {
  let name = prefix;
  for (let n = 2; fs.existsSync(path.join(dir, name)) || fs.existsSync(path.join(dir, name + PARTIAL)); n++) name = `${prefix}-${n}`;
  return name;
}

/**
 * @param {Server} s @param {string} dir
 * @param {{ bytes?: number, files?: number, addedBytes?: number, note?: string, leftOut?: string[] }} [known] the size is measured when not
 *   given; addedBytes is what the backup added to the disk, leftOut the held files outside the worlds that it lacks
 */
async function writeBackupInfo(s, dir, known = {}) {
  const size = known.bytes === undefined ? await measureTree(dir) : {};
  await fsp.writeFile(dir + ".json", JSON.stringify({ server: s.name, ...versionOf(s), createdAt: new Date().toISOString(), leftOut: [], ...size, ...known }));
}

/** The places that cannot take links, already told of this run. @type {Set<string>} */
const toldNoLinks = new Set();

/** @param {Server} s @param {string} dir @param {unknown} refusal */
function tellNoLinksOnce(s, dir, refusal) {
  if (toldNoLinks.has(dir)) return;
  toldNoLinks.add(dir);
  appendLog(s, `[Wrenbarrow] 이 백업 위치는 하드 링크를 쓸 수 없어(${describeFsError(refusal)}) 바뀌지 않은 파일도 백업마다 새로 복사합니다. 같은 NTFS 드라이브의 폴더를 고르면 백업이 훨씬 작아집니다: ${dir}`);
}

/** @param {{ path: string }} b */
const hasManifest = (b) => fs.existsSync(path.join(b.path, MANIFEST));

/** @param {unknown} v */
function noteArg(v) {
  if (v === undefined || v === null || (typeof v === "string" && !v.trim())) return "";
  return textArg(v, "백업 메모", NOTE_MAX);
}

/**
 * Follows a copy's progress where the window reads it. @param {import("../servers/runtimes").Runtime} rt @param {string} work
 * @returns {import("./snapshot").OnProgress}
 */
const showProgressOf = (rt, work) => (p) => {
  rt.progress = { work, ...p };
};

/** @param {Server} s */
function refuseWhileWorking(s) {
  const work = workOn(s);
  if (work) throw new Error(`지금은 ${work} 중입니다. 끝난 뒤 다시 시도하세요.`);
}

/**
 * Backs up a server's folder, also while it runs, and gives the backup's name and the held
 * files outside its worlds that it lacks. Other parts of the app call this before they change a server.
 * @param {Server} s @param {string} [prefix] @param {unknown} [note] the user's words for it
 * @returns {Promise<{ name: string, leftOut: string[] }>}
 */
async function backupServer(s, prefix = "", note = "") {
  const noteText = noteArg(note);
  const rt = runtimeOf(s.id);
  refuseWhileWorking(s);
  if (rt.status === "starting") throw new Error("서버가 시작되는 중에는 백업할 수 없습니다. 시작이 끝난 뒤 다시 시도하세요.");
  // Once the process has ended only its port is still being closed: the world is at rest.
  if (rt.status === "stopping" && (rt.proc || rt.outside)) throw new Error("서버가 꺼지는 중에는 백업할 수 없습니다. 꺼진 뒤 다시 시도하세요.");
  if (rt.outside) throw new Error("앱 밖에서 실행 중인 서버는 백업할 수 없습니다. 먼저 '중지'를 누르세요.");
  if (!fs.existsSync(s.folder)) throw new Error(`서버 폴더가 없습니다: ${s.folder}`);
  const dir = backupDirOf(s);
  const made = await runWork(s, WORK.backup, async () => {
    await fsp.mkdir(dir, { recursive: true });
    const fresh = freeName(dir, prefix + stamp());
    const game = rt.proc && rt.status === "running" ? { send: (/** @type {string} */ line) => sendRaw(s, line), waitForLine: (/** @type {RegExp} */ p, /** @type {number} */ ms) => waitForLine(s, p, ms) } : null;
    const previous = (await listBackups(s)).find(hasManifest)?.path ?? null;
    let taken;
    try {
      // A sync client would upload every linked name as a file of its own.
      const links = !(await syncedFolder(dir));
      taken = await takeBackup({ folder: s.folder, backupDir: dir, name: fresh, console: game, saveWaitMs: limits.saveWaitMs, previous, links, onProgress: showProgressOf(rt, WORK.backup) });
    } catch (err) {
      // Refusals come worded; the file system's own errors are worded here.
      throw /** @type {any} */ (err).code ? new Error(`백업하지 못했습니다: ${describeFsError(err)}`) : err;
    }
    if (taken.linkRefusal) tellNoLinksOnce(s, dir, taken.linkRefusal);
    // The backup is whole without its description; the list then shows no size for it.
    const { leftOut } = taken;
    await writeBackupInfo(s, taken.path, { bytes: taken.bytes, files: taken.files, addedBytes: taken.copiedBytes, note: noteText, leftOut }).catch(() => {});
    appendLog(s, `[Wrenbarrow] 백업을 만들었습니다: ${taken.path}${leftOut.length ? `. ${leftOutText(leftOut)}` : ""}`);
    return { name: fresh, leftOut };
  });
  // Saving is back on and the server free: the second place takes as long as its drive needs.
  await quitWaitsFor(WORK.backupMirror, async () => mirrorServerBackups(s, dir, (await listBackups(s)).map((b) => b.name).reverse()));
  return made;
}

/** What a backup lacks, in the user's words. @param {string[]} leftOut */
function leftOutText(leftOut) {
  return `다른 프로그램(플러그인 등)이 쓰고 있어 빠진 파일: ${leftOut.join(", ")}`;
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
      addedBytes: typeof m.addedBytes === "number" ? m.addedBytes : null,
      note: typeof m.note === "string" ? m.note : "",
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
  const source = backupArg(s, name);
  const backup = /** @type {string} */ (name);
  const r = await replaceFolder(
    s,
    WORK.restore,
    "서버가 실행 중일 때는 복원할 수 없습니다. 먼저 서버를 중지하세요.",
    (job, rt) => worldRestore.restoreBackup({ ...job, source, backup, copyOut: (to) => copyOutVerified(source, to, showProgressOf(rt, WORK.restore)) }),
    async () => ({ version: await restoreVersion(s, source).catch(() => null) }),
  );
  appendLog(s, `[Wrenbarrow] ${backup} 백업으로 복원했습니다.${r.version ? ` 서버 버전도 백업 때의 ${r.version}(으)로 되돌렸습니다.` : ""} 복원 전 상태: ${r.kept ?? "(없음)"}`);
  return r;
}

/**
 * Brings the world of a zip into the stopped server in place of its own; the state before stays as a backup.
 * @param {Server} s @param {string} zipFile
 */
async function importWorldZip(s, zipFile) {
  const level = worldFolderName(s);
  const r = await replaceFolder(s, WORK.worldImport, "서버가 실행 중일 때는 월드를 가져올 수 없습니다. 먼저 서버를 중지하세요.", (job) =>
    importWorld({ folder: job.folder, backupDir: job.backupDir, asideName: job.asideName, level, zipFile }),
  );
  appendLog(s, `[Wrenbarrow] ${zipFile}의 월드를 가져왔습니다. 가져오기 전 상태: ${r.kept ?? "(없음)"}`);
  return r;
}

/**
 * Packs the world of the backup `name`, or with none of the stopped server itself, into `zipFile`.
 * @param {Server} s @param {unknown} name @param {string} zipFile
 */
async function exportWorldZip(s, name, zipFile) {
  const level = worldFolderName(s);
  const rt = runtimeOf(s.id);
  const fromBackup = name !== undefined && name !== null && name !== "";
  const from = fromBackup ? backupArg(s, name) : s.folder;
  if (!fromBackup && (rt.proc || rt.outside)) throw new Error("서버가 실행 중일 때는 월드를 내보낼 수 없습니다. 먼저 서버를 중지하거나 백업에서 내보내세요.");
  if (!fromBackup) refuseWhileWorking(s);
  const world = path.join(from, level);
  if (!fs.existsSync(path.join(world, "level.dat"))) throw new Error(`내보낼 월드가 없습니다: ${world}`);
  const pack = () => zipFolder(world, level, zipFile, (rel) => rel === "session.lock");
  // From a backup the server stays free for other work.
  await (fromBackup ? quitWaitsFor(WORK.worldExport, pack) : runWork(s, WORK.worldExport, pack));
  return { file: zipFile };
}

/**
 * Puts something new in place of the stopped server's folder through `replace`, which keeps the state
 * before as the backup it is given; `afterwards` runs once that state is described, and adds to the result.
 * @template {object} T
 * @param {Server} s @param {string} work what the user is told is under way @param {string} whileRunning the refusal
 * @param {(job: { folder: string, backupDir: string, asideName: string, stamp: string }, rt: import("../servers/runtimes").Runtime) => Promise<{ kept: string | null }>} replace
 * @param {() => Promise<T>} [afterwards]
 */
async function replaceFolder(s, work, whileRunning, replace, afterwards = async () => /** @type {T} */ ({})) {
  const rt = runtimeOf(s.id);
  if (rt.proc || rt.outside) throw new Error(whileRunning);
  refuseWhileWorking(s);
  const dir = backupDirOf(s);
  return runWork(s, work, async () => {
    await fsp.mkdir(dir, { recursive: true });
    const when = stamp();
    const { kept } = await replace({ folder: s.folder, backupDir: dir, asideName: freeName(dir, "before-restore-" + when), stamp: when }, rt);
    const keptAsBackup = kept !== null && path.dirname(kept) === dir;
    // The state kept aside is described with the version it had, before the restored one is put back.
    // The state kept aside is described with the version it had, before a restored one is put back.
    if (keptAsBackup) await writeBackupInfo(s, kept).catch(() => {});
    return { aside: keptAsBackup ? path.basename(kept) : null, kept, ...(await afterwards()) };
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
  const others = (await listBackups(s)).map((b) => b.path);
  // What a held file keeps of it is removed at the next start.
  await removeSnapshot(full + PARTIAL, others).catch(() => {});
  return true;
}

/**
 * Reads a backup against its manifest and looks at its worlds. It only reads, so it holds up neither the server nor quitting.
 * @param {Server} s @param {unknown} name
 */
async function verifyBackup(s, name) {
  const r = await verifySnapshot(backupArg(s, name));
  const said = r.problems.length ? `문제 ${r.problems.length}개: ${r.problems.map((p) => p.problem).join(", ")}` : "문제 없음";
  appendLog(s, `[Wrenbarrow] ${name} 백업을 검사했습니다(${r.verified ? "파일 목록과 대조" : "파일 목록이 없는 백업이라 월드만 살핌"}): ${said}`);
  return r;
}

/** @param {Server} s */
async function openBackupsFolder(s) {
  const dir = backupDirOf(s);
  await fsp.mkdir(dir, { recursive: true });
  return openInFileManager(dir);
}

module.exports = { leftOutText, backupsHomeOf, backupDirOf, backupServer, listBackups, restoreBackup, importWorldZip, exportWorldZip, recoverBackups, recoveryNotices, deleteBackup, verifyBackup, openBackupsFolder };
