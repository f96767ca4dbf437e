"use strict";

// Owns what the server software's publishers offer: their version lists (cached a while) and the server jar of a version.

const path = require("node:path");
const { cached } = require("./publisher-cache");
const { isLoader, listLoaderGameVersions } = require("./loader-publishers");
const { getJson, download } = require("../platform/https-fetch");
const { isObject } = require("../platform/input-checks");

const VANILLA_MANIFEST = "https://piston-meta.mojang.com/mc/game/version_manifest_v2.json";
const PAPER_API = "https://fill.papermc.io/v3/projects/paper";


const RELEASE_VERSION = /^\d+(\.\d+)+$/;

/** @param {string} software @returns {Promise<{ versions: string[], latest: string }>} */
async function listVersions(software) {
  if (isLoader(software)) return listLoaderGameVersions(software);
  if (software === "vanilla") {
    const manifest = await cached("vanilla", () => getJson(VANILLA_MANIFEST));
    const versions = (Array.isArray(manifest.versions) ? manifest.versions : [])
      .filter((/** @type {any} */ v) => v && v.type === "release" && typeof v.id === "string")
      .map((/** @type {any} */ v) => v.id);
    return { versions, latest: typeof manifest.latest?.release === "string" ? manifest.latest.release : versions[0] || "" };
  }
  if (software === "paper") {
    const project = await cached("paper", () => getJson(PAPER_API));
    /** @type {string[]} */
    const versions = [];
    if (isObject(project.versions)) {
      for (const group of Object.values(project.versions)) {
        if (Array.isArray(group)) for (const v of group) if (typeof v === "string" && RELEASE_VERSION.test(v)) versions.push(v);
      }
    }
    return { versions, latest: versions[0] || "" };
  }
  throw new Error("서버 종류를 골라 주세요.");
}

/**
 * Fetches the server jar of a publisher into folder/server.jar.
 * @param {string} software @param {string} gameVersion @param {string} folder
 * @param {(received: number, total: number) => void} onProgress
 * @param {AbortSignal} [signal] cancels the download
 * @returns {Promise<{ build: number | null, note: string }>}
 */
async function fetchServerJar(software, gameVersion, folder, onProgress, signal) {
  const dest = path.join(folder, "server.jar");
  if (software === "vanilla") {
    const manifest = await cached("vanilla", () => getJson(VANILLA_MANIFEST));
    const entry = (manifest.versions || []).find((/** @type {any} */ v) => v && v.id === gameVersion);
    if (!entry || typeof entry.url !== "string") throw new Error(`Mojang의 버전 목록에 없는 게임 버전입니다: ${gameVersion}`);
    const meta = await getJson(entry.url, typeof entry.sha1 === "string" ? entry.sha1 : undefined);
    const server = meta.downloads && meta.downloads.server;
    if (!server || typeof server.url !== "string" || typeof server.sha1 !== "string") {
      throw new Error(`게임 버전 ${gameVersion}에는 공식 서버 프로그램이 없습니다.`);
    }
    await download(server.url, dest, { algorithm: "sha1", expected: server.sha1, size: Number(server.size) || undefined, onProgress, signal });
    return { build: null, note: "" };
  }
  if (software === "paper") {
    const builds = await getJson(`${PAPER_API}/versions/${encodeURIComponent(gameVersion)}/builds`);
    if (!Array.isArray(builds) || builds.length === 0) throw new Error(`Paper에 게임 버전 ${gameVersion}용 빌드가 없습니다.`);
    const build = builds.find((b) => b && b.channel === "STABLE") || builds[0];
    const file = build.downloads && build.downloads["server:default"];
    if (!file || typeof file.url !== "string" || !file.checksums || typeof file.checksums.sha256 !== "string") {
      throw new Error("Paper 사이트의 정보에 내려받을 파일이 없습니다.");
    }
    await download(file.url, dest, { algorithm: "sha256", expected: file.checksums.sha256, size: Number(file.size) || undefined, onProgress, signal });
    const note = build.channel === "STABLE" ? "" : `아직 안정판이 없어 시험판(${build.channel}) 빌드 ${build.id}번을 받았습니다.`;
    return { build: Number.isInteger(build.id) ? build.id : null, note };
  }
  throw new Error("서버 종류를 골라 주세요.");
}

module.exports = { listVersions, fetchServerJar };
