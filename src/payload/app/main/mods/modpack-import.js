"use strict";

// Owns making a new server from a Modrinth modpack (.mrpack): the whole pack checked before
// anything is written, then the server created for the pack's game and loader, with the pack's
// server files downloaded and checked and its overrides laid in, before it joins the list.

const fsp = require("node:fs/promises");
const path = require("node:path");
const { DOWNLOAD_PREFIX } = require("../platform/paths");
const { fileOps, moveOver } = require("../platform/file-ops");
const { download } = require("../platform/https-fetch");
const { errorText } = require("../platform/error-text");
const { readZipEntry, checkZip, unzipInto } = require("../java/zip-extract");
const { readModpackIndex } = require("./modpack-index");
const { createServer } = require("../software/create-server");

/** @typedef {import("./modpack-index").PackIndex} PackIndex */

const INDEX = "modrinth.index.json";
const INDEX_MAX_BYTES = 8 * 1024 * 1024;
const PACK_MAX_BYTES = 4 * 1024 * 1024 * 1024;
// Overrides for every side first, then the server's own over them; the players' own stay out.
const OVERRIDES = ["overrides", "server-overrides"];

/** @param {string} why */
const refuse = (why) => new Error(`모드팩을 가져오지 않았습니다: ${why}`);

/** The pack's index and the check of every entry of the archive, before anything is written. @param {string} packFile */
async function checkPack(packFile) {
  let raw;
  try {
    await checkZip(packFile, PACK_MAX_BYTES);
    raw = await readZipEntry(packFile, INDEX, INDEX_MAX_BYTES);
  } catch (err) {
    throw refuse(errorText(err));
  }
  if (!raw) throw refuse(`${INDEX} 파일이 없습니다.`);
  let index;
  try {
    index = JSON.parse(raw.toString("utf8"));
  } catch {
    throw refuse(`${INDEX} 파일이 망가졌습니다.`);
  }
  return readModpackIndex(index);
}

/** Forge's repository names its versions after the game's ("1.20.1-47.3.0"); a pack names Forge's alone. @param {PackIndex} pack */
function loaderVersionOf(pack) {
  if (!pack.loader) return undefined;
  const { kind, version } = pack.loader;
  return kind === "forge" && !version.startsWith(`${pack.gameVersion}-`) ? `${pack.gameVersion}-${version}` : version;
}

/**
 * Downloads the pack's server files into `staging`, each from the first of its hosts that gives
 * it whole and unchanged, then lays in its overrides.
 * @param {string} packFile @param {PackIndex} pack
 * @returns {import("../software/create-server").FillIn}
 */
const fillFromPack = (packFile, pack) => async (staging, onStage, signal) => {
  const total = pack.files.reduce((sum, f) => sum + f.size, 0);
  let done = 0;
  for (const file of pack.files) {
    const dest = path.join(staging, ...file.parts);
    await fileOps.mkdir(path.dirname(dest));
    const what = file.parts.at(-1) || "";
    let failure = null;
    for (const url of file.urls) {
      try {
        await download(url, dest, { algorithm: "sha512", expected: file.sha512, size: file.size, what, signal, onProgress: (received) => onStage("모드팩 파일 받는 중", done + received, total) });
        failure = null;
        break;
      } catch (err) {
        signal.throwIfAborted();
        failure = err;
      }
    }
    if (failure) throw new Error(`모드팩 파일을 받지 못했습니다(${file.parts.join("/")}): ${errorText(failure)}`);
    done += file.size;
  }
  onStage("모드팩 설정 파일 넣는 중");
  // Beside the working folder, not in it: an override may bear any name.
  const beside = await fsp.mkdtemp(path.join(path.dirname(staging), DOWNLOAD_PREFIX));
  try {
    const unpacked = path.join(beside, "pack");
    await unzipInto(packFile, unpacked, { maxBytes: PACK_MAX_BYTES, signal });
    for (const folder of OVERRIDES) {
      if (await fileOps.lstat(path.join(unpacked, folder)).catch(() => null)) await moveOver(path.join(unpacked, folder), staging);
    }
  } finally {
    await fileOps.remove(beside);
  }
};

/**
 * Makes a new server from the pack at `packFile`: a file the user picked, or one downloaded for the
 * import, which goes once the import ends either way.
 * @param {string} packFile @param {{ downloaded?: boolean }} [how]
 */
async function importModpack(packFile, how = {}) {
  try {
    const pack = await checkPack(packFile);
    const software = pack.loader ? pack.loader.kind : "vanilla";
    const name = pack.name.slice(0, 40);
    const made = await createServer({ name, software, gameVersion: pack.gameVersion, loaderVersion: loaderVersionOf(pack) }, fillFromPack(packFile, pack));
    return { ...made, name };
  } finally {
    if (how.downloaded) await fileOps.remove(packFile).catch(() => {});
  }
}

module.exports = { importModpack };
