"use strict";

// Owns finding a modpack on Modrinth and making a server of its newest version: the pack's file
// taken from Modrinth's own file host only, downloaded and checked, then imported as a picked one.

const fsp = require("node:fs/promises");
const path = require("node:path");
const { DOWNLOAD_PREFIX, serversRoot } = require("../platform/paths");
const { fileOps } = require("../platform/file-ops");
const { download } = require("../platform/https-fetch");
const { idArg, primaryFile, projectVersions } = require("./modrinth");
const { searchModpacks } = require("./server-fit");
const { allowedUrl } = require("./modpack-index");
const { importModpack } = require("./modpack-import");
const { beginInstall, endInstall } = require("../software/create-server");

const MODRINTH_FILES = new Set(["cdn.modrinth.com"]);
const PACK_LOADERS = new Set(["fabric", "neoforge", "forge", "quilt"]);

/** One page of modpacks for the query, each with its game versions and loaders as far as the search knows them. @param {Record<string, any>} v */
async function findModpacks(v) {
  const query = typeof v.query === "string" ? v.query.trim().slice(0, 100) : "";
  const offset = Number.isSafeInteger(v.offset) && v.offset > 0 ? v.offset : 0;
  const { hits, total } = await searchModpacks(query, { offset });
  return {
    total,
    hits: hits.map((p) => ({
      id: p.id, slug: p.slug, title: p.title, description: p.description, downloads: p.downloads,
      gameVersions: p.gameVersions, loaders: p.categories.filter((c) => PACK_LOADERS.has(c)),
    })),
  };
}

/** A new server from the pack's newest release (its newest version when it has none). @param {unknown} projectId */
async function createFromModrinth(projectId) {
  const versions = await projectVersions(idArg(projectId));
  const newest = versions.find((v) => v.version_type === "release") ?? versions[0];
  const file = newest && primaryFile(newest, ".mrpack");
  if (!file) throw new Error("Modrinth에 이 모드팩의 받을 파일(.mrpack)이 없습니다.");
  if (!allowedUrl(file.url, MODRINTH_FILES)) throw new Error("모드팩을 가져오지 않았습니다: Modrinth가 아닌 곳에서 받게 되어 있습니다.");
  const root = serversRoot();
  await fsp.mkdir(root, { recursive: true });
  const beside = await fsp.mkdtemp(path.join(root, DOWNLOAD_PREFIX));
  try {
    const packFile = path.join(beside, "modpack.mrpack");
    const job = beginInstall(newest.name || file.filename, "모드팩 받는 중");
    try {
      await download(file.url, packFile, {
        algorithm: "sha512", expected: file.sha512, size: file.size || undefined, what: "모드팩 파일", signal: job.controller.signal,
        onProgress: (received, total) => Object.assign(job, { received, total }),
      });
    } finally {
      endInstall(job);
    }
    return await importModpack(packFile, { downloaded: true });
  } finally {
    await fileOps.remove(beside).catch(() => {});
  }
}

module.exports = { findModpacks, createFromModrinth };
