"use strict";

// Owns the backups of each server's folder: taking one (also while the server runs), listing, restoring and deleting.

const fs = require("node:fs");
const fsp = require("node:fs/promises");
const path = require("node:path");
const { limits } = require("./limits");
const { backupsRoot } = require("./paths");
const { stamp } = require("./stamp");
const { describeFsError } = require("./error-text");
const { runtimeOf, appendLog } = require("./runtimes");
const { waitForLine, sendRaw } = require("./server-process");
const { openInFileManager } = require("./server-files");

/** @typedef {import("./settings").Server} Server */

const BACKUP_NAME = /^(before-restore-)?\d{8}-\d{6}(-\d+)?$/;

/** @param {Server} s */
function backupDirOf(s) {
  return path.join(backupsRoot(), `${path.basename(s.folder)}-${s.id.slice(0, 8)}`);
}

/** @param {string} dir @returns {Promise<{ bytes: number, files: number }>} */
async function measure(dir) {
  let bytes = 0;
  let files = 0;
  for (const e of await fsp.readdir(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) {
      const sub = await measure(p);
      bytes += sub.bytes;
      files += sub.files;
    } else if (e.isFile()) {
      bytes += (await fsp.stat(p)).size;
      files++;
    }
  }
  return { bytes, files };
}

/** @param {string} dir @param {string} prefix */
function freeName(dir, prefix) {
  let name = prefix;
  for (let n = 2; fs.existsSync(path.join(dir, name)) || fs.existsSync(path.join(dir, name + ".partial")); n++) name = `${prefix}-${n}`;
  return name;
}

/** @param {string} src @param {string} dest */
async function copyTree(src, dest) {
  await fsp.cp(src, dest, { recursive: true, errorOnExist: true, force: false, preserveTimestamps: true });
}

/** @param {Server} s @param {string} [prefix] */
async function backupServer(s, prefix = "") {
  const rt = runtimeOf(s.id);
  if (rt.busy) throw new Error(`지금은 ${rt.busy} 중입니다. 끝난 뒤 다시 시도하세요.`);
  if (!fs.existsSync(s.folder)) throw new Error(`서버 폴더가 없습니다: ${s.folder}`);
  const dir = backupDirOf(s);
  rt.busy = "백업";
  const live = rt.proc && rt.status === "running";
  try {
    await fsp.mkdir(dir, { recursive: true });
    const name = freeName(dir, prefix + stamp());
    const partial = path.join(dir, name + ".partial");
    if (live) {
      // A running server keeps writing its world; pause saving so the copy is consistent.
      const saved = waitForLine(s, /Saved the game|Saved the world/i, limits.saveWaitMs);
      sendRaw(s, "save-off");
      sendRaw(s, "save-all flush");
      await saved;
    }
    try {
      await copyTree(s.folder, partial);
      await fsp.rename(partial, path.join(dir, name));
    } catch (err) {
      await fsp.rm(partial, { recursive: true, force: true }).catch(() => {});
      throw new Error(`백업하지 못했습니다: ${describeFsError(err)}`);
    } finally {
      if (live) sendRaw(s, "save-on");
    }
    const size = await measure(path.join(dir, name));
    await fsp.writeFile(path.join(dir, name + ".json"), JSON.stringify({ server: s.name, gameVersion: s.gameVersion, createdAt: new Date().toISOString(), ...size }));
    appendLog(s, `[Wrenbarrow] 백업을 만들었습니다: ${path.join(dir, name)}`);
    return name;
  } finally {
    rt.busy = "";
  }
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
  if (rt.proc) throw new Error("서버가 실행 중일 때는 되살릴 수 없습니다. 먼저 서버를 멈추세요.");
  if (rt.busy) throw new Error(`지금은 ${rt.busy} 중입니다. 끝난 뒤 다시 시도하세요.`);
  const source = backupArg(s, name);
  const dir = backupDirOf(s);
  rt.busy = "되살리기";
  try {
    // The current state goes aside first, so a restore can itself be undone.
    const aside = path.join(dir, freeName(dir, "before-restore-" + stamp()));
    let hadFolder = fs.existsSync(s.folder);
    if (hadFolder) {
      try {
        await fsp.rename(s.folder, aside);
      } catch (err) {
        if (/** @type {any} */ (err).code !== "EXDEV") {
          throw new Error(`지금 서버 폴더를 옮겨 두지 못해 되살리지 않았습니다. 폴더를 연 프로그램(탐색기 등)을 닫고 다시 시도하세요. (${describeFsError(err)})`);
        }
        await copyTree(s.folder, aside);
        await fsp.rm(s.folder, { recursive: true, force: true });
      }
      const size = await measure(aside);
      await fsp.writeFile(aside + ".json", JSON.stringify({ server: s.name, gameVersion: s.gameVersion, createdAt: new Date().toISOString(), ...size }));
    }
    try {
      await copyTree(source, s.folder);
    } catch (err) {
      await fsp.rm(s.folder, { recursive: true, force: true }).catch(() => {});
      if (hadFolder) await fsp.rename(aside, s.folder).catch(() => {});
      throw new Error(`되살리지 못해 원래 상태로 돌려 두었습니다: ${describeFsError(err)}`);
    }
    appendLog(s, `[Wrenbarrow] ${name} 백업으로 되살렸습니다. 되살리기 전 상태: ${hadFolder ? aside : "(없음)"}`);
    return { aside: hadFolder ? path.basename(aside) : null };
  } finally {
    rt.busy = "";
  }
}

/** @param {Server} s @param {unknown} name */
async function deleteBackup(s, name) {
  const full = backupArg(s, name);
  await fsp.rm(full, { recursive: true, force: true });
  await fsp.rm(full + ".json", { force: true });
  return true;
}

/** @param {Server} s */
async function openBackupsFolder(s) {
  const dir = backupDirOf(s);
  await fsp.mkdir(dir, { recursive: true });
  return openInFileManager(dir);
}

module.exports = { backupServer, listBackups, restoreBackup, deleteBackup, openBackupsFolder };
