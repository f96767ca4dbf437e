"use strict";

// Owns the files page: paths confined to the server's folder, listing, UTF-8 text editing, and opening folders.

const crypto = require("node:crypto");
const fs = require("node:fs");
const fsp = require("node:fs/promises");
const path = require("node:path");
const { shell } = require("electron");
const { writeAtomic } = require("../platform/atomic-write");
const { describeFsError } = require("../platform/error-text");

/** @typedef {import("./settings").Server} Server */

const MAX_TEXT_FILE = 1024 * 1024;

/**
 * Resolves a path given by the window inside the server's folder; anything that
 * would leave it (.., another drive, a link pointing out) is refused.
 * @param {Server} s @param {unknown} rel
 */
function insideServer(s, rel) {
  if (rel === undefined || rel === null) rel = "";
  if (typeof rel !== "string" || rel.length > 1024 || /[\u0000-\u001f:*?"<>|]/.test(rel)) throw new Error("잘못된 파일 경로입니다.");
  const root = path.resolve(s.folder);
  const target = path.resolve(root, rel);
  const relative = path.relative(root, target);
  const outside = () => new Error("서버 폴더 밖의 파일은 열 수 없습니다.");
  if (relative === ".." || relative.startsWith(".." + path.sep) || path.isAbsolute(relative)) throw outside();
  let realRoot;
  try {
    realRoot = fs.realpathSync.native(root);
  } catch {
    throw new Error(`서버 폴더가 없습니다: ${root}`);
  }
  let probe = target;
  for (;;) {
    try {
      const real = fs.realpathSync.native(probe);
      const r = path.relative(realRoot, real);
      if (r === ".." || r.startsWith(".." + path.sep) || path.isAbsolute(r)) throw outside();
      break;
    } catch (err) {
      if (/** @type {any} */ (err).code !== "ENOENT" || probe === root) throw err;
      probe = path.dirname(probe);
    }
  }
  return target;
}

/** @param {Server} s @param {unknown} rel */
async function listFiles(s, rel) {
  const dir = insideServer(s, rel);
  let entries;
  try {
    entries = await fsp.readdir(dir, { withFileTypes: true });
  } catch (err) {
    throw new Error(`폴더를 열지 못했습니다: ${describeFsError(err)}`);
  }
  const list = [];
  for (const e of entries) {
    let st = null;
    try {
      st = await fsp.lstat(path.join(dir, e.name));
    } catch {}
    // Windows' listing calls every reparse point a link, OneDrive's online-only folders too; lstat tells real links.
    const kind = st || e;
    list.push({ name: e.name, dir: kind.isDirectory(), link: kind.isSymbolicLink(), size: st ? st.size : 0, modified: st ? st.mtime.toISOString() : "" });
  }
  list.sort((a, b) => (a.dir !== b.dir ? (a.dir ? -1 : 1) : a.name.localeCompare(b.name)));
  return { path: path.relative(s.folder, dir).split(path.sep).filter(Boolean).join("/"), entries: list };
}

/** Which text of a file the editor was given: its bytes' hash. @param {Buffer} data */
function versionOf(data) {
  return crypto.createHash("sha256").update(data).digest("base64");
}

/** The line ending most of the file's lines use; the editor only knows line feeds. @param {string} text */
function lineEndingOf(text) {
  const crlf = (text.match(/\r\n/g) || []).length;
  return crlf > 0 && crlf >= (text.match(/\n/g) || []).length - crlf ? "\r\n" : "\n";
}

/**
 * The file as the editor shows it: line feeds only, and the version of the bytes it came from,
 * which a save must name.
 * @param {Server} s @param {unknown} rel
 */
async function readTextFile(s, rel) {
  const file = insideServer(s, rel);
  let st;
  try {
    st = await fsp.stat(file);
  } catch (err) {
    throw new Error(`파일을 열지 못했습니다: ${describeFsError(err)}`);
  }
  if (!st.isFile()) throw new Error("파일이 아닙니다.");
  if (st.size > MAX_TEXT_FILE) throw new Error("1MB보다 큰 파일은 여기서 열 수 없습니다. '탐색기에서 열기'를 쓰세요.");
  const data = await fsp.readFile(file);
  if (data.includes(0)) throw new Error("글자로 된 파일이 아니어서 여기서 열 수 없습니다.");
  let text;
  try {
    // Bytes that are not UTF-8 would come back from the editor as U+FFFD and be lost on save.
    text = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(data);
  } catch {
    throw new Error("UTF-8로 저장된 파일이 아니어서 여기서 열면 글자가 깨집니다. '탐색기에서 열기'를 쓰세요.");
  }
  return { text: text.replace(/\r\n/g, "\n"), version: versionOf(data), modified: st.mtime.toISOString() };
}

/**
 * Saves the editor's text over the version it was opened from, in the file's own line endings.
 * A file the game or another program changed since is not written over: { saved: false }.
 * @param {Server} s @param {unknown} rel @param {unknown} text @param {unknown} version
 * @returns {Promise<{ saved: true, version: string } | { saved: false }>}
 */
async function writeTextFile(s, rel, text, version) {
  const file = insideServer(s, rel);
  if (typeof text !== "string" || Buffer.byteLength(text) > MAX_TEXT_FILE) throw new Error("저장할 내용이 너무 큽니다.");
  if (typeof version !== "string") throw new Error("잘못된 요청입니다.");
  let current;
  try {
    if (!(await fsp.stat(file)).isFile()) throw new Error("파일이 아닙니다.");
    current = await fsp.readFile(file);
  } catch (err) {
    throw new Error(`파일을 찾을 수 없습니다: ${describeFsError(err)}`);
  }
  if (versionOf(current) !== version) return { saved: false };
  const data = Buffer.from(lineEndingOf(current.toString("utf8")) === "\r\n" ? text.replace(/\r?\n/g, "\r\n") : text, "utf8");
  try {
    writeAtomic(file, data);
  } catch (err) {
    throw new Error(`파일을 저장하지 못했습니다: ${describeFsError(err)}`);
  }
  return { saved: true, version: versionOf(data) };
}

/** @param {string} dir */
async function openInFileManager(dir) {
  const err = await shell.openPath(dir);
  if (err) throw new Error(`폴더를 열지 못했습니다: ${err}`);
  return true;
}

/** @param {Server} s @param {unknown} rel */
async function openServerFolder(s, rel) {
  const dir = insideServer(s, rel);
  // openPath runs a file with its default program; only folders are opened here.
  let isDir = false;
  try {
    isDir = fs.statSync(dir).isDirectory();
  } catch {}
  if (!isDir) throw new Error("폴더가 아닙니다.");
  return openInFileManager(dir);
}

module.exports = { insideServer, listFiles, readTextFile, writeTextFile, openInFileManager, openServerFolder };
