"use strict";

// Owns reading a Modrinth modpack's index: which files a server of the pack needs, from where,
// checked by what, and which game and loader versions it is made for. A pack with any file that
// would land outside the server's folder or come from a host the format does not allow is refused whole.

const { entryParts } = require("../java/zip-extract");
const { isObject } = require("../platform/input-checks");

// The only hosts a pack's index may name; Modrinth refuses packs with others.
const ALLOWED_HOSTS = new Set(["cdn.modrinth.com", "github.com", "raw.githubusercontent.com", "gitlab.com"]);
const LOADERS = /** @type {const} */ ({ "fabric-loader": "fabric", neoforge: "neoforge", forge: "forge" });
const SHA1 = /^[0-9a-f]{40}$/;
const SHA512 = /^[0-9a-f]{128}$/;
const VERSION_TEXT = /^[0-9A-Za-z][0-9A-Za-z.+_-]{0,63}$/;
const MAX_FILE_BYTES = 1024 * 1024 * 1024;

/**
 * @typedef {{ parts: string[], urls: string[], sha512: string, size: number }} PackFile
 * @typedef {{ name: string, gameVersion: string, loader: { kind: "fabric" | "neoforge" | "forge", version: string } | null, files: PackFile[] }} PackIndex
 */

/** @param {string} why */
const refuse = (why) => new Error(`모드팩을 가져오지 않았습니다: ${why}`);

/** @param {unknown} url */
function allowedUrl(url) {
  if (typeof url !== "string") return false;
  try {
    const u = new URL(url);
    return u.protocol === "https:" && !u.username && !u.password && !u.port && ALLOWED_HOSTS.has(u.hostname);
  } catch {
    return false;
  }
}

/**
 * @param {unknown} index the parsed modrinth.index.json
 * @returns {PackIndex}
 */
function readModpackIndex(index) {
  if (!isObject(index) || index.formatVersion !== 1 || index.game !== "minecraft") throw refuse("Modrinth 모드팩 형식이 아닙니다.");
  const deps = isObject(index.dependencies) ? index.dependencies : {};
  const gameVersion = deps.minecraft;
  if (typeof gameVersion !== "string" || !VERSION_TEXT.test(gameVersion)) throw refuse("게임 버전이 적혀 있지 않습니다.");
  /** @type {PackIndex["loader"]} */
  let loader = null;
  for (const key of Object.keys(deps)) {
    if (key === "minecraft") continue;
    const kind = LOADERS[/** @type {keyof typeof LOADERS} */ (key)];
    if (!kind) throw refuse(`지원하지 않는 로더입니다: ${key}`);
    const version = deps[key];
    if (loader || typeof version !== "string" || !VERSION_TEXT.test(version)) throw refuse("로더 정보가 올바르지 않습니다.");
    loader = { kind, version };
  }
  if (!Array.isArray(index.files)) throw refuse("파일 목록이 없습니다.");
  /** @type {PackFile[]} */
  const files = [];
  const seen = new Set();
  for (const file of index.files) {
    if (!isObject(file) || typeof file.path !== "string") throw refuse("파일 목록이 망가졌습니다.");
    let parts;
    try {
      parts = entryParts(file.path);
    } catch {
      throw refuse(`서버 폴더 밖을 가리키는 파일이 있습니다: ${file.path}`);
    }
    const key = parts.join("/").toLowerCase();
    if (seen.has(key)) throw refuse(`같은 파일이 두 번 적혀 있습니다: ${file.path}`);
    seen.add(key);
    const downloads = Array.isArray(file.downloads) ? file.downloads : [];
    if (downloads.length === 0 || !downloads.every(allowedUrl)) throw refuse(`허용되지 않은 곳에서 받는 파일이 있습니다: ${file.path}`);
    const hashes = isObject(file.hashes) ? file.hashes : {};
    if (typeof hashes.sha512 !== "string" || !SHA512.test(hashes.sha512) || typeof hashes.sha1 !== "string" || !SHA1.test(hashes.sha1)) {
      throw refuse(`받은 파일이 맞는지 확인할 값이 없는 파일이 있습니다: ${file.path}`);
    }
    const size = file.fileSize;
    if (!Number.isSafeInteger(size) || size < 0 || size > MAX_FILE_BYTES) throw refuse(`파일 크기가 올바르지 않습니다: ${file.path}`);
    // Files only a player's game uses stay out of the server.
    if (isObject(file.env) && file.env.server === "unsupported") continue;
    files.push({ parts, urls: downloads, sha512: hashes.sha512, size });
  }
  const name = typeof index.name === "string" && index.name.trim() ? index.name.trim().slice(0, 60) : "모드팩";
  return { name, gameVersion, loader, files };
}

module.exports = { readModpackIndex, ALLOWED_HOSTS };
