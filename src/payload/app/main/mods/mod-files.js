"use strict";

// Owns putting Modrinth's files into a mods or plugins folder all at once or not at all: each is
// downloaded beside its place under a name the server does not load, checked against Modrinth's
// SHA-512, and renamed into place only when every one of them arrived whole.

const fs = require("node:fs");
const path = require("node:path");
const { download } = require("../platform/https-fetch");
const { primaryFile } = require("./modrinth");
const { withParticle } = require("../../shared/particle");

/** @typedef {import("./mod-plan").PlannedMod} PlannedMod */

// The game's loaders and Paper read only names ending in .jar.
const ARRIVING = ".arriving";

/** @param {string} file */
function removeQuietly(file) {
  fs.rmSync(file, { force: true });
}

/**
 * Fetches the primary file of each planned version into folder. A name already there is refused
 * unless `replacing` names it (an update that keeps its file name). On any failure or a cancel
 * nothing new stays; on success it gives each mod's file name and size.
 * @param {string} folder @param {PlannedMod[]} mods @param {{ signal: AbortSignal, replacing?: string }} opts
 * @returns {Promise<{ mod: PlannedMod, file: string, size: number }[]>}
 */
async function placeModFiles(folder, mods, { signal, replacing }) {
  const placed = mods.map((mod) => {
    const file = primaryFile(mod.version);
    if (!file) throw new Error(`Modrinth에 '${mod.project.title}'의 받을 파일이 없습니다.`);
    if (file.filename !== replacing && fs.existsSync(path.join(folder, file.filename))) {
      throw new Error(`${withParticle(`'${file.filename}'`, "이/가")} 이미 폴더에 있어 ${withParticle(`'${mod.project.title}'`, "을/를")} 설치하지 않았습니다. 그 파일을 지운 뒤 다시 시도하세요.`);
    }
    return { mod, file };
  });
  fs.mkdirSync(folder, { recursive: true });
  /** @type {string[]} */
  const arrived = [];
  try {
    for (const { mod, file } of placed) {
      const staged = path.join(folder, file.filename + ARRIVING);
      arrived.push(staged);
      await download(file.url, staged, { algorithm: "sha512", expected: file.sha512, size: file.size || undefined, what: `'${mod.project.title}' 파일`, signal });
    }
    signal.throwIfAborted();
  } catch (err) {
    for (const staged of arrived) removeQuietly(staged);
    throw err;
  }
  for (const { file } of placed) fs.renameSync(path.join(folder, file.filename + ARRIVING), path.join(folder, file.filename));
  return placed.map(({ mod, file }) => ({ mod, file: file.filename, size: fs.statSync(path.join(folder, file.filename)).size }));
}

/** Removes what an install cut off by the app's end left half downloaded. @param {string} folder */
function removeArrivingLeftovers(folder) {
  let names = [];
  try {
    names = fs.readdirSync(folder);
  } catch {
    return;
  }
  for (const name of names) if (name.endsWith(ARRIVING) || name.endsWith(`${ARRIVING}.part`)) removeQuietly(path.join(folder, name));
}

module.exports = { placeModFiles, removeArrivingLeftovers };
