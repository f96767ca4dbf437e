"use strict";

// Owns the checks that a copied world is one the game can open, beyond matching bytes: level.dat
// reads as gzip'd NBT with a compound at its root, and every region file's table points inside the file.

const fsp = require("node:fs/promises");
const path = require("node:path");
const zlib = require("node:zlib");
const { promisify } = require("node:util");

const gunzip = promisify(zlib.gunzip);

const TAG_COMPOUND = 10;
const SECTOR = 4096;
/** The location table and the timestamp table; chunks begin after them. */
const HEADER_SECTORS = 2;

/** @param {string} file @returns {Promise<string | null>} what is wrong, or null */
async function levelDatProblem(file) {
  let nbt;
  try {
    nbt = await gunzip(await fsp.readFile(file));
  } catch (err) {
    if (/** @type {any} */ (err).code === "ENOENT") throw err;
    return "level.dat의 압축을 풀 수 없습니다";
  }
  // A named tag: its type, the name's length (two bytes, big-endian) and the name.
  if (nbt.length < 3 || nbt[0] !== TAG_COMPOUND || 3 + nbt.readUInt16BE(1) > nbt.length) return "level.dat의 내용이 게임 형식이 아닙니다";
  return null;
}

/** @param {string} file @returns {Promise<string | null>} */
async function regionProblem(file) {
  const fh = await fsp.open(file, "r");
  try {
    const { size } = await fh.stat();
    // The game leaves a region it never wrote a chunk to empty.
    if (size === 0) return null;
    if (size < HEADER_SECTORS * SECTOR) return "지역 파일의 머리말이 잘려 있습니다";
    const table = Buffer.alloc(SECTOR);
    await fh.read(table, 0, SECTOR, 0);
    const sectors = Math.ceil(size / SECTOR);
    for (let i = 0; i < SECTOR; i += 4) {
      const entry = table.readUInt32BE(i);
      if (entry === 0) continue;
      const offset = entry >>> 8;
      const count = entry & 0xff;
      if (offset < HEADER_SECTORS || count === 0 || offset + count > sectors) return "지역 파일의 머리말이 파일 밖을 가리킵니다";
    }
    return null;
  } finally {
    await fh.close();
  }
}

/**
 * What is wrong with the worlds among `files` (paths relative to `root`, "/" or the system's separator).
 * @param {string} root @param {Iterable<string>} files @returns {Promise<{ rel: string, problem: string }[]>}
 */
async function worldProblems(root, files) {
  const found = [];
  for (const rel of files) {
    const name = path.basename(rel);
    const check = name === "level.dat" ? levelDatProblem : /^r\.-?\d+\.-?\d+\.mc[ar]$/.test(name) ? regionProblem : null;
    const problem = check && (await check(path.join(root, rel)));
    if (problem) found.push({ rel, problem });
  }
  return found;
}

module.exports = { worldProblems };
