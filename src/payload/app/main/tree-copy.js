"use strict";

// Copying and measuring a server's folder file by file, so that one held file is retried
// and, when it stays held, named to the user instead of failing the copy without a word.

const path = require("node:path");
const { fileOps, whileHeld, isHeld } = require("./file-ops");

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
 * @typedef {(rel: string, entry: import("node:fs").Dirent) => boolean} Skip
 */

/**
 * Copies `from` into the new folder `to`, leaving out what `skip` names.
 * @param {string} from @param {string} to @param {Skip} [skip]
 */
async function copyTree(from, to, skip = () => false) {
  /** @param {string} rel */
  const walk = async (rel) => {
    const source = path.join(from, rel);
    const target = path.join(to, rel);
    await fileOps.mkdir(target);
    for (const entry of await whileHeld(() => fileOps.readdir(source))) {
      const childRel = rel ? path.join(rel, entry.name) : entry.name;
      if (skip(childRel, entry)) continue;
      const child = path.join(from, childRel);
      if (entry.isDirectory()) {
        await walk(childRel);
      } else if (entry.isSymbolicLink()) {
        await fileOps.copyLink(child, path.join(to, childRel));
      } else if (entry.isFile()) {
        await copyOneFile(child, path.join(to, childRel), childRel);
      }
    }
    const st = await fileOps.lstat(source);
    await fileOps.utimes(target, st.atime, st.mtime);
  };
  await walk("");
}

/** @param {string} from @param {string} to @param {string} rel */
async function copyOneFile(from, to, rel) {
  try {
    await whileHeld(async () => {
      // A refused attempt may have left the start of the file behind.
      await fileOps.remove(to);
      await fileOps.copyFile(from, to);
    });
  } catch (err) {
    if (isHeld(err)) throw new HeldFileError(rel, err);
    throw err;
  }
  const st = await fileOps.lstat(from);
  await fileOps.utimes(to, st.atime, st.mtime);
}

/**
 * The bytes and files under `dir` that a copy with the same `skip` would take.
 * @param {string} dir @param {Skip} [skip] @returns {Promise<{ bytes: number, files: number }>}
 */
async function measureTree(dir, skip = () => false) {
  let bytes = 0;
  let files = 0;
  /** @param {string} rel */
  const walk = async (rel) => {
    for (const entry of await whileHeld(() => fileOps.readdir(path.join(dir, rel)))) {
      const childRel = rel ? path.join(rel, entry.name) : entry.name;
      if (skip(childRel, entry)) continue;
      if (entry.isDirectory()) await walk(childRel);
      else if (entry.isFile()) {
        bytes += (await fileOps.lstat(path.join(dir, childRel))).size;
        files++;
      }
    }
  };
  await walk("");
  return { bytes, files };
}

module.exports = { copyTree, measureTree, HeldFileError };
