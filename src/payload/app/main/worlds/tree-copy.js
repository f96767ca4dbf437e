"use strict";

// Copying and measuring a server's folder file by file, so that one held file is retried
// and, when it stays held, named to the user instead of failing the copy without a word.

const path = require("node:path");
const { fileOps, whileHeld, isHeld, entryKind } = require("../platform/file-ops");

/** A file that stayed held by another program through every retry. */
class HeldFileError extends Error {
  /** @param {string} rel @param {unknown} cause */
  constructor(rel, cause) {
    super(`${rel}: ${/** @type {any} */ (cause)?.message}`, { cause });
    this.rel = rel;
    this.code = /** @type {any} */ (cause)?.code;
  }
}

/**
 * A symbolic link or junction in a folder to copy. A copy of a link would still point at the
 * live files, so a backup holding one is no backup.
 */
class LinkError extends Error {
  /** @param {string} rel */
  constructor(rel) {
    super(`폴더 안에 다른 곳을 가리키는 링크(심볼릭 링크나 정션)가 있어 복사하지 않았습니다. 링크 대신 실제 파일이나 폴더를 두고 다시 시도하세요: ${rel}`);
    this.rel = rel;
  }
}

/**
 * @typedef {(rel: string, entry: import("node:fs").Dirent) => boolean} Skip
 */

/**
 * The entries of `rel` under `root` that `skip` leaves in, each with what it is.
 * @param {string} root @param {string} rel @param {Skip} skip
 */
async function listEntries(root, rel, skip) {
  const dir = path.join(root, rel);
  const listed = [];
  for (const entry of await whileHeld(() => fileOps.readdir(dir))) {
    const childRel = rel ? path.join(rel, entry.name) : entry.name;
    if (skip(childRel, entry)) continue;
    const kind = await entryKind(dir, entry);
    if (kind === "link") throw new LinkError(childRel);
    listed.push({ childRel, kind });
  }
  return listed;
}

/** @typedef {(from: string, to: string, rel: string) => Promise<void>} PlaceFile */

/**
 * Copies `from` into the new folder `to`, leaving out what `skip` names; `placeFile` puts each file in place.
 * A file that stays held fails the copy, unless `mayLeaveOut` allows leaving it out: then it is named in what this gives.
 * @param {string} from @param {string} to @param {Skip} [skip]
 * @param {{ placeFile?: PlaceFile, mayLeaveOut?: (rel: string) => boolean }} [how]
 * @returns {Promise<{ leftOut: string[] }>}
 */
async function copyTree(from, to, skip = () => false, { placeFile = copyOneFile, mayLeaveOut = () => false } = {}) {
  /** @type {string[]} */
  const leftOut = [];
  /** @param {string} rel */
  const walk = async (rel) => {
    const source = path.join(from, rel);
    const target = path.join(to, rel);
    await fileOps.mkdir(target);
    for (const { childRel, kind } of await listEntries(from, rel, skip)) {
      if (kind === "dir") await walk(childRel);
      else if (kind === "file") {
        try {
          await placeFile(path.join(from, childRel), path.join(to, childRel), childRel);
        } catch (err) {
          if (!(err instanceof HeldFileError) || !mayLeaveOut(childRel)) throw err;
          await fileOps.remove(path.join(to, childRel));
          leftOut.push(childRel);
        }
      }
    }
    const st = await fileOps.lstat(source);
    await fileOps.utimes(target, st.atime, st.mtime);
  };
  await walk("");
  return { leftOut };
}

/**
 * Copies one file with its times, waiting out a hold; gives what `copy` gives.
 * @template T @param {string} from @param {string} to @param {string} rel
 * @param {(from: string, to: string) => Promise<T>} [copy]
 * @returns {Promise<T>}
 */
async function copyOneFile(from, to, rel, copy = /** @type {any} */ (fileOps.copyFile)) {
  let copied;
  try {
    copied = await whileHeld(async () => {
      // A refused attempt may have left the start of the file behind.
      await fileOps.remove(to);
      return copy(from, to);
    });
  } catch (err) {
    if (isHeld(err)) throw new HeldFileError(rel, err);
    throw err;
  }
  const st = await fileOps.lstat(from);
  await fileOps.utimes(to, st.atime, st.mtime);
  return copied;
}

/**
 * The bytes and files under `dir` that a copy with the same `skip` would take.
 * @param {string} dir @param {Skip} [skip] @returns {Promise<{ bytes: number, files: number }>}
 */
async function measureTree(dir, skip = () => false) {
  let bytes = 0;
  let files = 0;
  await walkFiles(dir, skip, async (rel) => {
    bytes += (await fileOps.lstat(path.join(dir, rel))).size;
    files++;
  });
  return { bytes, files };
}

/**
 * Visits every file under `dir` that `skip` leaves in, in listing order.
 * @param {string} dir @param {Skip} skip @param {(rel: string) => Promise<void>} visit
 */
async function walkFiles(dir, skip, visit) {
  /** @param {string} rel */
  const walk = async (rel) => {
    for (const { childRel, kind } of await listEntries(dir, rel, skip)) {
      if (kind === "dir") await walk(childRel);
      else if (kind === "file") await visit(childRel);
    }
  };
  await walk("");
}

module.exports = { copyTree, copyOneFile, measureTree, walkFiles, HeldFileError, LinkError };
