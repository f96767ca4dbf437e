"use strict";

// Owns changing a server's game version: a backup first, then the new jar in place of the old.

const fs = require("node:fs");
const path = require("node:path");
const { gameVersionArg } = require("./input-checks");
const { SOFTWARE, saveSettings } = require("./settings");
const { fetchServerJar } = require("./publishers");
const { runtimeOf, appendLog } = require("./runtimes");
const { backupServer } = require("./backups");
const { DOWNLOAD_PREFIX } = require("./paths");
const { fileOps } = require("./file-ops");
const pendingWork = require("./pending-work");

/** @typedef {import("./settings").Server} Server */

/** Replaces the jar by another game version, keeping a backup of the folder first. */
/** @param {Server} s @param {Record<string, any>} v */
async function changeVersion(s, v) {
  const rt = runtimeOf(s.id);
  if (rt.proc || rt.outside) throw new Error("서버가 실행 중일 때는 버전을 바꿀 수 없습니다. 먼저 서버를 멈추세요.");
  const software = v.software ?? s.software;
  if (software !== "vanilla" && software !== "paper") throw new Error("서버 종류를 골라 주세요.");
  const gameVersion = gameVersionArg(v.gameVersion);
  return pendingWork.track("버전 바꾸기", () => replaceJar(s, software, gameVersion));
}

/** @param {Server} s @param {"vanilla" | "paper"} software @param {string} gameVersion */
async function replaceJar(s, software, gameVersion) {
  const rt = runtimeOf(s.id);
  const backup = await backupServer(s);
  rt.busy = "버전 바꾸기";
  let staging = "";
  try {
    staging = fs.mkdtempSync(path.join(s.folder, DOWNLOAD_PREFIX));
    const result = await fetchServerJar(software, gameVersion, staging, () => {});
    const jar = path.join(s.folder, "server.jar");
    fs.renameSync(path.join(staging, "server.jar"), jar);
    Object.assign(s, { software, gameVersion, build: result.build, jar: "server.jar" });
    saveSettings();
    appendLog(s, `[Wrenbarrow] 버전을 바꿨습니다: ${SOFTWARE[software]} ${gameVersion}. 바꾸기 전 백업: ${backup}`);
    if (result.note) appendLog(s, `[Wrenbarrow] ${result.note}`);
    return { backup, note: result.note };
  } finally {
    if (staging) fs.rmSync(staging, { recursive: true, force: true });
    rt.busy = "";
  }
}

/** Removes what a version change that an ended app cut off left in the server's folder. @param {Server} s */
async function removeDownloadLeftovers(s) {
  for (const e of await fileOps.readdir(s.folder).catch(() => [])) {
    if (e.name.startsWith(DOWNLOAD_PREFIX)) await fileOps.remove(path.join(s.folder, e.name));
  }
}

module.exports = { changeVersion, removeDownloadLeftovers };
