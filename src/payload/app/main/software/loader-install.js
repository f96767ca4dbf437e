"use strict";

// Owns setting up a mod loader's server in a folder: the checked installer run with the game's Java,
// and how the server is then started — the args file current installers write, or the jar old ones leave.

const fs = require("node:fs");
const path = require("node:path");
const { limits } = require("../platform/limits");
const { runHidden } = require("../platform/hidden-run");
const { isFile } = require("../platform/is-file");
const { fetchServerJar } = require("./publishers");
const { LOADER_NAMES, fetchInstaller } = require("./loader-publishers");
const { javaMajorsFor, bundledJava } = require("../java/java");
const { ensureJava } = require("../java/java-fetch");

/** @typedef {import("./loader-publishers").Loader} Loader */
/** @typedef {{ jar: string, argsFile: string }} Launch how the server starts: `-jar jar`, or `@argsFile` when set */
/** @typedef {(stage: string, received?: number, total?: number) => void} OnStage */

// Where the installers of current versions leave the arguments that start the server.
const ARGS_FOLDERS = { neoforge: "libraries/net/neoforged/neoforge", forge: "libraries/net/minecraftforge/forge" };

/** The Java a loader's installer runs with: the one the server will run on, fetched when missing. @param {string} gameVersion */
async function javaForInstaller(gameVersion) {
  const majors = javaMajorsFor(gameVersion) || [];
  const present = majors.find((m) => isFile(bundledJava(m)));
  if (present) return bundledJava(present);
  if (!majors.length) throw new Error(`게임 버전 ${gameVersion}에 맞는 Java를 알 수 없습니다.`);
  return (await ensureJava(majors[0])).java;
}

/**
 * Installs the loader's server into folder, an empty folder of ours, and says how to start it.
 * @param {{ loader: Loader, gameVersion: string, loaderVersion: string, folder: string, java: string, onStage: OnStage, signal?: AbortSignal }} job
 * @returns {Promise<Launch>}
 */
async function installLoader({ loader, gameVersion, loaderVersion, folder, java, onStage, signal }) {
  const name = LOADER_NAMES[loader];
  if (loader === "fabric") {
    // The game's own server jar, checked here; Fabric's launcher starts it from server.jar.
    onStage("게임 서버 파일 받는 중");
    await fetchServerJar("vanilla", gameVersion, folder, (r, t) => onStage("게임 서버 파일 받는 중", r, t), signal);
  }
  const installer = `${loader}-installer.jar`;
  onStage(`${name} 설치 프로그램 받는 중`);
  await fetchInstaller(loader, gameVersion, loaderVersion, path.join(folder, installer), (r, t) => onStage(`${name} 설치 프로그램 받는 중`, r, t), signal);
  onStage(`${name} 설치 중`);
  const args = loader === "fabric" ? ["-jar", installer, "server", "-dir", ".", "-mcversion", gameVersion, "-loader", loaderVersion] : ["-jar", installer, "--installServer"];
  let run;
  try {
    run = await runHidden(java, args, limits.loaderInstallMs, "utf8", { cwd: folder, signal });
  } catch (err) {
    signal?.throwIfAborted();
    throw new Error(`${name} 설치 프로그램을 실행하지 못했습니다: ${/** @type {any} */ (err).code || /** @type {Error} */ (err).message}`);
  }
  if (run.timedOut) throw new Error(`${name} 설치가 너무 오래 걸려 중지했습니다. 잠시 뒤 다시 시도하세요.`);
  if (run.code !== 0) {
    const last = (run.stderr || run.stdout).split(/\r?\n/).slice(-3).join("\n");
    throw new Error(`${name} 설치가 실패했습니다(종료 코드 ${run.code}).${last ? `\n${last}` : ""}`);
  }
  fs.rmSync(path.join(folder, installer), { force: true });
  return launchOf(loader, loaderVersion, folder);
}

/** @param {Loader} loader @param {string} loaderVersion @param {string} folder @returns {Launch} */
function launchOf(loader, loaderVersion, folder) {
  if (loader === "fabric") {
    if (isFile(path.join(folder, "fabric-server-launch.jar"))) return { jar: "fabric-server-launch.jar", argsFile: "" };
  } else {
    const argsFile = `${ARGS_FOLDERS[loader]}/${loaderVersion}/win_args.txt`;
    if (isFile(path.join(folder, argsFile))) return { jar: "", argsFile };
    for (const jar of [`forge-${loaderVersion}.jar`, `forge-${loaderVersion}-universal.jar`]) {
      if (isFile(path.join(folder, jar))) return { jar, argsFile: "" };
    }
  }
  throw new Error(`${LOADER_NAMES[loader]} 설치 프로그램이 서버를 시작할 파일을 만들지 않았습니다.`);
}

module.exports = { installLoader, javaForInstaller };
