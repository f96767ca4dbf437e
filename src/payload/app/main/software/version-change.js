"use strict";

// Owns changing a server's game version: a backup first, then the new jar in place of the old, or
// for a mod loader's server its installer's work, with its progress shown and a way to cancel it.

const fs = require("node:fs");
const path = require("node:path");
const { gameVersionArg, textArg } = require("../platform/input-checks");
const { SOFTWARE, changeServer } = require("../servers/settings");
const { changeLoader } = require("./loader-change");
const { fetchServerJar } = require("./publishers");
const { isLoader } = require("./loader-publishers");
const { runtimeOf, appendLog } = require("../servers/runtimes");
const { backupServer } = require("../worlds/backups");
const { DOWNLOAD_PREFIX } = require("../platform/paths");
const { fileOps } = require("../platform/file-ops");
const { WORK, runWork, quitWaitsFor } = require("../servers/server-work");

/** @typedef {import("../servers/settings").Server} Server */
/** @typedef {{ id: string, stage: string, received: number, total: number, controller: AbortController }} VersionChange */

/** The version changes under way, by server id. @type {Map<string, VersionChange>} */
const changes = new Map();

function versionChangesInProgress() {
  return [...changes.values()].map(({ id, stage, received, total }) => ({ id, stage, received, total }));
}

/**
 * Replaces the jar by another game version, keeping a backup of the folder first; a mod loader's
 * server gets the game and loader versions its installer sets up.
 * @param {Server} s @param {Record<string, any>} v
 */
async function changeVersion(s, v) {
  const rt = runtimeOf(s.id);
  if (rt.proc || rt.outside) throw new Error("서버가 실행 중일 때는 버전을 바꿀 수 없습니다. 먼저 서버를 중지하세요.");
  const loader = isLoader(s.software) ? s.software : null;
  const software = loader ?? v.software ?? s.software;
  if (!loader && software !== "vanilla" && software !== "paper") throw new Error("서버 종류를 골라 주세요.");
  const gameVersion = gameVersionArg(v.gameVersion);
  const loaderVersion = loader ? textArg(v.loaderVersion, "로더 버전", 64) : "";
  if (changes.has(s.id)) throw new Error("이미 버전을 바꾸고 있습니다.");
  const job = { id: s.id, stage: "바꾸기 전 백업 중", received: 0, total: 0, controller: new AbortController() };
  changes.set(s.id, job);
  try {
    return await quitWaitsFor(WORK.versionChange, () => (loader ? changeLoader(s, { loader, gameVersion, loaderVersion }, job) : replaceJar(s, software, gameVersion, job)));
  } finally {
    changes.delete(s.id);
  }
}

/** @param {Server} s @param {"vanilla" | "paper"} software @param {string} gameVersion @param {VersionChange} job */
async function replaceJar(s, software, gameVersion, job) {
  const { name: backup } = await backupServer(s);
  job.controller.signal.throwIfAborted();
  return runWork(s, WORK.versionChange, async () => {
    job.stage = "서버 파일 받는 중";
    let staging = "";
    try {
      staging = fs.mkdtempSync(path.join(s.folder, DOWNLOAD_PREFIX));
      const result = await fetchServerJar(software, gameVersion, staging, (received, total) => Object.assign(job, { received, total }), job.controller.signal);
      const jar = path.join(s.folder, "server.jar");
      fs.renameSync(path.join(staging, "server.jar"), jar);
      changeServer(s, { software, gameVersion, build: result.build, jar: "server.jar" });
      appendLog(s, `[Wrenbarrow] 버전을 바꿨습니다: ${SOFTWARE[software]} ${gameVersion}. 바꾸기 전 백업: ${backup}`);
      if (result.note) appendLog(s, `[Wrenbarrow] ${result.note}`);
      return { backup, note: result.note };
    } finally {
      if (staging) fs.rmSync(staging, { recursive: true, force: true });
    }
  });
}

/** @param {Server} s */
function cancelVersionChange(s) {
  const job = changes.get(s.id);
  if (!job) return false;
  job.controller.abort(new Error("버전 바꾸기를 취소했습니다. 서버는 원래 버전 그대로입니다."));
  return true;
}

/** Removes what a version change that an ended app cut off left in the server's folder. @param {Server} s */
async function removeDownloadLeftovers(s) {
  for (const e of await fileOps.readdir(s.folder).catch(() => [])) {
    if (e.name.startsWith(DOWNLOAD_PREFIX)) await fileOps.remove(path.join(s.folder, e.name));
  }
}

module.exports = { changeVersion, cancelVersionChange, versionChangesInProgress, removeDownloadLeftovers };
