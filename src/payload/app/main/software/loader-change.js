"use strict";

// Owns changing a mod loader server's game or loader version: the mods kept as a set first, the
// loader's installer run in a working folder, and what it wrote laid over the server's own files.

const fs = require("node:fs");
const path = require("node:path");
const { DOWNLOAD_PREFIX } = require("../platform/paths");
const { moveOver } = require("../platform/file-ops");
const { changeServer } = require("../servers/settings");
const { appendLog } = require("../servers/runtimes");
const { WORK, runWork } = require("../servers/server-work");
const { backupServer } = require("../worlds/backups");
const { saveModSet, putBackModSet } = require("../mods/mod-undo");
const { LOADER_NAMES } = require("./loader-publishers");
const { installLoader, javaForInstaller } = require("./loader-install");

/** @typedef {import("../servers/settings").Server} Server */
/** @typedef {import("./loader-publishers").Loader} Loader */
/** @typedef {{ stage: string, received: number, total: number, controller: AbortController }} Job */

// The user's own JVM flags; the installer writes its defaults there.
const USERS_OWN = new Set(["user_jvm_args.txt"]);

/**
 * @param {Server} s @param {{ loader: Loader, gameVersion: string, loaderVersion: string }} target @param {Job} job
 * @returns {Promise<{ backup: string, modSet: string, note: string }>}
 */
async function changeLoader(s, { loader, gameVersion, loaderVersion }, job) {
  const name = LOADER_NAMES[loader];
  // The game converts the world as it opens it in a new version; that is a world backup's work.
  const backup = gameVersion !== s.gameVersion ? (await backupServer(s)).name : "";
  job.stage = "바꾸기 전 모드 구성 보관 중";
  const modSet = await saveModSet(s, `${name} ${s.gameVersion} ${s.loaderVersion ?? ""} → ${gameVersion} ${loaderVersion}`);
  job.controller.signal.throwIfAborted();
  let halfLaid = false;
  try {
    return await runWork(s, WORK.versionChange, async () => {
      let staging = "";
      try {
        staging = fs.mkdtempSync(path.join(s.folder, DOWNLOAD_PREFIX));
        const java = await javaForInstaller(gameVersion);
        const onStage = (/** @type {string} */ stage, received = 0, total = 0) => Object.assign(job, { stage, received, total });
        const launch = await installLoader({ loader, gameVersion, loaderVersion, folder: staging, java, onStage, signal: job.controller.signal });
        job.controller.signal.throwIfAborted();
        halfLaid = true;
        await moveOver(staging, s.folder, (rel) => USERS_OWN.has(rel));
        halfLaid = false;
        changeServer(s, { gameVersion, loaderVersion, build: null, jar: launch.jar, argsFile: launch.argsFile });
        appendLog(s, `[Wrenbarrow] ${name} 버전을 바꿨습니다: 게임 ${gameVersion}, ${name} ${loaderVersion}. 바꾸기 전 모드 구성은 보관해 두었습니다.${backup ? ` 바꾸기 전 백업: ${backup}` : ""}`);
        return { backup, modSet, note: "" };
      } finally {
        if (staging) fs.rmSync(staging, { recursive: true, force: true });
      }
    });
  } catch (err) {
    if (!halfLaid) throw err;
    // Half laid over, the server would start neither version.
    await putBackModSet(s, modSet).catch(() => {});
    throw new Error(`${name} 파일을 서버 폴더에 옮기지 못해 바꾸기 전으로 되돌렸습니다: ${/** @type {Error} */ (err).message}`);
  }
}

module.exports = { changeLoader };
