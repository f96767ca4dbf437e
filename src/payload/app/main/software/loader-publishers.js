"use strict";

// Owns what the mod loaders' publishers offer: Fabric's metadata service and the NeoForge and Forge
// Maven repositories, their version lists, and their installers fetched against the checksum beside them.

const { cached } = require("./publisher-cache");
const { getJson, getText, download } = require("../platform/https-fetch");
const { isObject } = require("../platform/input-checks");

const FABRIC_META = "https://meta.fabricmc.net/v2/versions";
const FABRIC_MAVEN = "https://maven.fabricmc.net/net/fabricmc/fabric-installer";
const NEOFORGE_MAVEN = "https://maven.neoforged.net/releases/net/neoforged/neoforge";
const FORGE_MAVEN = "https://maven.minecraftforge.net/net/minecraftforge/forge";

const LOADER_NAMES = { fabric: "Fabric", neoforge: "NeoForge", forge: "Forge" };
const VERSION_TEXT = /^[0-9A-Za-z][0-9A-Za-z.+_-]{0,63}$/;
const RELEASE_GAME = /^1\.\d+(\.\d+)?$/;

/** @typedef {"fabric" | "neoforge" | "forge"} Loader */

/** @param {unknown} software @returns {software is Loader} */
const isLoader = (software) => typeof software === "string" && Object.hasOwn(LOADER_NAMES, software);

/** @param {string} xml the versions a Maven metadata file lists, newest first */
function mavenVersions(xml) {
  return [...xml.matchAll(/<version>\s*([^<\s]+)\s*<\/version>/g)].map((m) => m[1]).filter((v) => VERSION_TEXT.test(v)).reverse();
}

/** NeoForge numbers its releases after the game's: 21.1.x is for 1.21.1, 21.0.x for 1.21. @param {string} v */
function neoforgeGame(v) {
  const m = /^(\d+)\.(\d+)\.\d+$/.exec(v);
  if (!m || Number(m[1]) < 20) return null;
  return m[2] === "0" ? `1.${m[1]}` : `1.${m[1]}.${m[2]}`;
}

/** @param {string} v a Forge version, "<game>-<forge>" */
function forgeGame(v) {
  const game = v.split("-")[0];
  return RELEASE_GAME.test(game) && v.length > game.length + 1 ? game : null;
}

/**
 * Every loader version by the game version it is for, newest first.
 * @param {Loader} loader @returns {Promise<{ games: string[], loaders: Map<string, string[]> }>}
 */
function offers(loader) {
  return cached(`loader:${loader}`, async () => {
    /** @type {Map<string, string[]>} */
    const loaders = new Map();
    if (loader === "fabric") {
      const [games, versions] = await Promise.all([getJson(`${FABRIC_META}/game`), getJson(`${FABRIC_META}/loader`)]);
      /** @param {any} list */
      const stableFirst = (list) => (Array.isArray(list) ? list : [])
        .filter((e) => isObject(e) && typeof e.version === "string" && VERSION_TEXT.test(e.version))
        .sort((a, b) => Number(b.stable === true) - Number(a.stable === true));
      // Fabric's loader runs on every game version it lists.
      const all = stableFirst(versions).map((e) => e.version);
      for (const g of stableFirst(games).filter((e) => e.stable === true)) loaders.set(g.version, all);
    } else {
      const xml = await getText(`${loader === "neoforge" ? NEOFORGE_MAVEN : FORGE_MAVEN}/maven-metadata.xml`);
      for (const v of mavenVersions(xml)) {
        const game = loader === "neoforge" ? neoforgeGame(v) : forgeGame(v);
        if (!game) continue;
        const list = loaders.get(game) || [];
        if (list.length === 0) loaders.set(game, list);
        list.push(v);
      }
    }
    return { games: [...loaders.keys()], loaders };
  });
}

/** @param {Loader} loader @returns {Promise<{ versions: string[], latest: string }>} */
async function listLoaderGameVersions(loader) {
  const { games } = await offers(loader);
  return { versions: games, latest: games[0] || "" };
}

/** @param {Loader} loader @param {string} gameVersion @returns {Promise<{ versions: string[], latest: string }>} */
async function listLoaderVersions(loader, gameVersion) {
  const versions = (await offers(loader)).loaders.get(gameVersion) || [];
  return { versions, latest: versions[0] || "" };
}

/** The installer's address once the publisher is known to offer that version for that game. @param {Loader} loader @param {string} gameVersion @param {string} loaderVersion */
async function installerUrl(loader, gameVersion, loaderVersion) {
  const { versions } = await listLoaderVersions(loader, gameVersion);
  if (!versions.includes(loaderVersion)) throw new Error(`${LOADER_NAMES[loader]} 사이트에 게임 버전 ${gameVersion}용 ${loaderVersion} 버전이 없습니다.`);
  if (loader === "neoforge") return `${NEOFORGE_MAVEN}/${loaderVersion}/neoforge-${loaderVersion}-installer.jar`;
  if (loader === "forge") return `${FORGE_MAVEN}/${loaderVersion}/forge-${loaderVersion}-installer.jar`;
  const installers = await cached("fabric-installer", () => getJson(`${FABRIC_META}/installer`));
  const entry = (Array.isArray(installers) ? installers : []).find((e) => isObject(e) && e.stable === true && typeof e.version === "string" && VERSION_TEXT.test(e.version));
  if (!entry) throw new Error("Fabric 사이트에 설치 프로그램 정보가 없습니다.");
  return `${FABRIC_MAVEN}/${entry.version}/fabric-installer-${entry.version}.jar`;
}

/**
 * The checksum the repository publishes beside a file: SHA-256 where it has one, else SHA-1.
 * @param {string} url @returns {Promise<{ algorithm: string, expected: string }>}
 */
async function publishedChecksum(url) {
  for (const [algorithm, length] of /** @type {const} */ ([["sha256", 64], ["sha1", 40]])) {
    let text;
    try {
      text = await getText(`${url}.${algorithm}`);
    } catch (err) {
      if (/HTTP 404/.test(/** @type {Error} */ (err).message)) continue;
      throw err;
    }
    const expected = text.trim().split(/\s+/)[0].toLowerCase();
    if (expected.length === length && /^[0-9a-f]+$/.test(expected)) return { algorithm, expected };
    throw new Error("사이트가 알린 설치 프로그램의 확인값이 올바르지 않아 받지 않았습니다.");
  }
  throw new Error("사이트가 설치 프로그램이 손상되지 않았는지 확인할 값을 알리지 않아 받지 않았습니다.");
}

/**
 * Fetches a loader's installer into dest, checked against the checksum its repository publishes.
 * @param {Loader} loader @param {string} gameVersion @param {string} loaderVersion @param {string} dest
 * @param {(received: number, total: number) => void} onProgress @param {AbortSignal} [signal]
 */
async function fetchInstaller(loader, gameVersion, loaderVersion, dest, onProgress, signal) {
  const url = await installerUrl(loader, gameVersion, loaderVersion);
  const check = await publishedChecksum(url);
  signal?.throwIfAborted();
  await download(url, dest, { ...check, what: `${LOADER_NAMES[loader]} 설치 프로그램`, onProgress, signal });
}

module.exports = { LOADER_NAMES, isLoader, listLoaderGameVersions, listLoaderVersions, fetchInstaller };
