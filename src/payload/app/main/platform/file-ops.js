"use strict";

// The file operations that backups, restores and settings go through. Windows refuses
// files that the game, a plugin, an antivirus or a syncing profile holds, which no test
// machine reproduces; tests replace these methods to make such faults happen.

const fs = require("node:fs");
const fsp = require("node:fs/promises");
const path = require("node:path");
const crypto = require("node:crypto");
const { limits } = require("./limits");

const fileOps = {
  /** @param {string} dir */
  readdir: (dir) => fsp.readdir(dir, { withFileTypes: true }),
  /** @param {string} p */
  lstat: (p) => fsp.lstat(p),
  /** Never overwrites: a name that exists already is a fault of the caller. */
  /** @param {string} from @param {string} to */
  copyFile: (from, to) => fsp.copyFile(from, to, fs.constants.COPYFILE_EXCL),
  /**
   * Copies a file and gives the SHA-256 of the bytes it wrote; never overwrites.
   * @param {string} from @param {string} to @returns {Promise<string>}
   */
  copyHashed: (from, to) => copyHashed(from, to),
  /** @param {string} file @returns {Promise<string>} the SHA-256 of its bytes */
  hashFile: (file) => hashFile(file),
  /** A second name for the same file: CreateHardLinkW on Windows. @param {string} existing @param {string} name */
  link: (existing, name) => fsp.link(existing, name),
  /** On Windows only the owner's write bit counts: it clears or sets the read-only attribute. @param {string} p @param {number} mode */
  chmod: (p, mode) => fsp.chmod(p, mode),
  /** @param {string} p @param {Date} atime @param {Date} mtime */
  utimes: (p, atime, mtime) => fsp.utimes(p, atime, mtime),
  /** @param {string} dir */
  mkdir: (dir) => fsp.mkdir(dir, { recursive: true }),
  /** @param {string} from @param {string} to */
  rename: (from, to) => fsp.rename(from, to),
  /** @param {string} p */
  remove: (p) => fsp.rm(p, { recursive: true, force: true, maxRetries: 3 }),
  /** @param {string} p */
  statfs: (p) => fsp.statfs(p),
  /** @param {string} file */
  readFile: (file) => fsp.readFile(file, "utf8"),
  /** @param {string} file */
  readFileSync: (file) => fs.readFileSync(file, "utf8"),
  /** @param {string} from @param {string} to */
  renameSync: (from, to) => fs.renameSync(from, to),
  /** @param {string} file @param {string | Buffer} data */
  writeNewSync: (file, data) => {
    const fd = fs.openSync(file, "wx", 0o600);
    try {
      fs.writeFileSync(fd, data);
      fs.fsyncSync(fd);
    } finally {
      fs.closeSync(fd);
    }
  },
  /** @param {string} file */
  unlinkSync: (file) => fs.rmSync(file, { force: true }),
};

const CHUNK = 1024 * 1024;

/**
 * Hands the file's bytes to `onChunk` in order; each chunk is only valid until it returns.
 * @param {string} file @param {(chunk: Buffer) => unknown} onChunk
 */
async function eachChunk(file, onChunk) {
  const fh = await fsp.open(file, "r");
  try {
    const buf = Buffer.allocUnsafe(CHUNK);
    for (;;) {
      const { bytesRead } = await fh.read(buf, 0, CHUNK, null);
      if (bytesRead === 0) return;
      await onChunk(buf.subarray(0, bytesRead));
    }
  } finally {
    await fh.close();
  }
}

/** @param {string} from @param {string} to */
async function copyHashed(from, to) {
  const hash = crypto.createHash("sha256");
  const target = await fsp.open(to, "wx");
  try {
    await eachChunk(from, async (chunk) => {
      hash.update(chunk);
      await target.write(chunk);
    });
  } finally {
    await target.close();
  }
  return hash.digest("hex");
}

/** @param {string} file */
async function hashFile(file) {
  const hash = crypto.createHash("sha256");
  await eachChunk(file, (chunk) => hash.update(chunk));
  return hash.digest("hex");
}

/** Codes with which Windows refuses a file that another program holds for a moment. */
const HELD_CODES = new Set(["EBUSY", "EPERM", "EACCES"]);

/** @param {unknown} err */
function isHeld(err) {
  return HELD_CODES.has(/** @type {any} */ (err)?.code);
}

const retry = { attempts: 5, delayMs: 200 };

/** @typedef {{ attempts: number, delayMs: number }} BackOff */

/**
 * Runs an operation again while it fails because the file is held, then gives up with
 * the last error.
 * @template T @param {() => Promise<T>} op @param {BackOff} [backOff] @returns {Promise<T>}
 */
async function whileHeld(op, backOff = retry) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await op();
    } catch (err) {
      if (!isHeld(err) || attempt >= backOff.attempts) throw err;
      await new Promise((r) => setTimeout(r, backOff.delayMs));
    }
  }
}

/**
 * Renames a folder. Windows refuses that while any file inside is open, and an antivirus or
 * the indexer opens freshly written files for a few seconds, so this waits longer than for one file.
 * @param {string} from @param {string} to
 */
function renameFolder(from, to) {
  return whileHeld(() => fileOps.rename(from, to), { attempts: 10, delayMs: limits.folderHeldMs / 10 });
}

/**
 * Moves what `from` holds over what `to` holds: folders merge, anything else replaces what stands
 * there. `keep` names, by their path under `to`, the entries that stay as they are.
 * @param {string} from @param {string} to @param {(rel: string) => boolean} [keep] @param {string} [rel]
 */
async function moveOver(from, to, keep = () => false, rel = "") {
  await fileOps.mkdir(to);
  for (const e of await fileOps.readdir(from)) {
    const childRel = rel ? path.join(rel, e.name) : e.name;
    const target = path.join(to, e.name);
    const there = await fileOps.lstat(target).catch(() => null);
    if (there && keep(childRel)) continue;
    if (e.isDirectory() && there?.isDirectory()) await moveOver(path.join(from, e.name), target, keep, childRel);
    else {
      if (there) await whileHeld(() => fileOps.remove(target));
      await whileHeld(() => fileOps.rename(path.join(from, e.name), target));
    }
  }
}

/**
 * What a listed entry is. On Windows a listing calls every reparse point a link, also the files
 * and folders that OneDrive keeps only online; lstat calls only symbolic links and junctions so.
 * @param {string} dir @param {import("node:fs").Dirent} entry
 * @returns {Promise<"dir" | "file" | "link" | "other">}
 */
async function entryKind(dir, entry) {
  /** @type {{ isDirectory(): boolean, isFile(): boolean, isSymbolicLink(): boolean }} */
  let kind = entry;
  if (entry.isSymbolicLink()) kind = await whileHeld(() => fileOps.lstat(path.join(dir, entry.name)));
  if (kind.isSymbolicLink()) return "link";
  return kind.isDirectory() ? "dir" : kind.isFile() ? "file" : "other";
}

/**
 * The same for the few synchronous callers (settings are read before the window exists);
 * the waits block, so they stay short.
 * @template T @param {() => T} op @returns {T}
 */
function whileHeldSync(op) {
  const pause = new Int32Array(new SharedArrayBuffer(4));
  for (let attempt = 1; ; attempt++) {
    try {
      return op();
    } catch (err) {
      if (!isHeld(err) || attempt >= retry.attempts) throw err;
      Atomics.wait(pause, 0, 0, retry.delayMs / 2);
    }
  }
}

module.exports = { fileOps, isHeld, whileHeld, whileHeldSync, retry, renameFolder, moveOver, entryKind };
