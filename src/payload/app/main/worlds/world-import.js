"use strict";

// Owns bringing a world in from a zip (a friend's, a map site's) into a stopped server: the server's
// folder is put together anew beside it with the unpacked world in place of its own and swapped in as a
// restore swaps a backup, so the state before stays as a backup and an ended app leaves nothing half done.

const path = require("node:path");
const { fileOps } = require("../platform/file-ops");
const { stamp } = require("../platform/stamp");
const { copyTree, walkFiles } = require("./tree-copy");
const { unzipInto } = require("../java/zip-extract");
const { worldProblems } = require("./world-sanity");
const worldRestore = require("./world-restore");
const { propertyValue } = require("../servers/properties");

/** A map larger than this unpacked is no download from a map site, and would fill the disk. */
const MAX_WORLD_BYTES = 16 * 1024 ** 3;

/**
 * Unpacks the world in `zipFile` into the new folder `world` and checks that it is one the game can open.
 * @param {string} zipFile @param {string} world
 */
async function unpackWorld(zipFile, world) {
  await unzipInto(zipFile, world, { maxBytes: MAX_WORLD_BYTES });
  if (!(await fileOps.lstat(path.join(world, "level.dat")).then(() => true, () => false))) {
    throw new Error("압축 파일 맨 위(또는 그 안의 폴더 하나)에 level.dat이 없어 월드로 볼 수 없습니다.");
  }
  /** @type {string[]} */
  const files = [];
  await walkFiles(world, () => false, async (rel) => {
    files.push(rel);
  });
  const found = await worldProblems(world, files);
  if (found.length) throw new Error(`가져올 월드가 망가져 있습니다: ${found.map((p) => `${p.problem} (${p.rel})`).join(", ")}`);
}

/**
 * The name of the server's world folder (level-name), checked to be one folder inside the server's.
 * @param {import("../servers/settings").Server} s
 */
function worldFolderName(s) {
  const level = propertyValue(s, "level-name").trim() || "world";
  if (!/^[^\\/:*?"<>|\u0000-\u001f]+$/.test(level) || level === "." || level === "..") {
    throw new Error(`server.properties의 level-name(${level})은 폴더 이름으로 쓸 수 없습니다. 설정에서 월드 이름을 고치세요.`);
  }
  return level;
}

/**
 * @typedef {{ folder: string, level: string, zipFile: string, backupDir: string, asideName: string }} ImportJob
 *   level the world's folder name (level-name); the state before is kept as the backup asideName in backupDir
 */

/**
 * Puts the world of `job.zipFile` in place of the server's world. Throws with a message for the user;
 * the server's folder is then unchanged.
 * @param {ImportJob} job @returns {Promise<{ kept: string | null }>} where the state before the import is
 */
async function importWorld(job) {
  return worldRestore.restoreBackup({
    folder: job.folder,
    backupDir: job.backupDir,
    source: job.zipFile,
    backup: path.basename(job.zipFile),
    asideName: job.asideName,
    stamp: stamp(),
    copyOut: async (staging) => {
      await copyTree(job.folder, staging, (rel) => rel === job.level);
      await unpackWorld(job.zipFile, path.join(staging, job.level));
    },
  });
}

module.exports = { importWorld, worldFolderName };
