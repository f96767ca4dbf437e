"use strict";

// Owns creating a server: its new folder under Documents, the publisher's jar and the Java it
// needs, fetched side by side, and the progress the window shows meanwhile.

const fs = require("node:fs");
const path = require("node:path");
const crypto = require("node:crypto");
const { documentsRoot, serversRoot } = require("../platform/paths");
const { describeFsError, errorText } = require("../platform/error-text");
const { textArg, gameVersionArg, memoryArg } = require("../platform/input-checks");
const { settings, addServer } = require("../servers/settings");
const { fetchServerJar } = require("./publishers");
const { isLoader } = require("./loader-publishers");
const { installLoader, javaForInstaller } = require("./loader-install");
const { appendLog, isRunning } = require("../servers/runtimes");
const { missingJavaMajor } = require("../java/java");
const { ensureJava } = require("../java/java-fetch");
const { DOWNLOAD_PREFIX } = require("../platform/paths");
const { setProperties } = require("../servers/properties");
const { GAME_PORT, freeGamePort } = require("../servers/server-ports");

/** @typedef {import("../servers/settings").Server} Server */

/** javaMajor: the Java runtime fetched beside the jar, whose progress is that fetch's. */
/** @type {Map<string, { key: string, name: string, received: number, total: number, stage: string, javaMajor: number | null, controller: AbortController }>} */
const installs = new Map();

function installsInProgress() {
  return [...installs.values()].map(({ controller, ...shown }) => shown);
}

/** @param {unknown} key */
function cancelCreate(key) {
  const job = typeof key === "string" ? installs.get(key) : undefined;
  if (!job) return false;
  job.controller.abort(new Error("서버 만들기를 취소했습니다. 만들던 폴더는 지웠습니다."));
  return true;
}

/** @param {string} name */
function folderNameFor(name) {
  // Windows drops the dots and spaces that end a name; any whitespace among them goes with them.
  let base = name.normalize("NFC").replace(/[<>:"/\\|?*\u0000-\u001f]/g, "").slice(0, 60).trim().replace(/[.\s]+$/, "");
  if (!base || /^(con|prn|aux|nul|com\d|lpt\d)(\..*)?$/i.test(base)) base = "server";
  return base;
}

/**
 * Whether a server just added to the list becomes the one shown: not while the one shown runs, so
 * the header stays with it, and the new one is picked from the list when wanted.
 * @param {Server} s
 */
function showNewServer(s) {
  const shown = settings.servers.find((x) => x.id === settings.selectedId);
  return !(shown && shown !== s && isRunning(shown));
}

/**
 * @typedef {(staging: string, onStage: (stage: string, received?: number, total?: number) => void, signal: AbortSignal) => Promise<void>} FillIn
 * puts more of the server's files into the working folder once its software is there
 */

/** @param {Record<string, any>} v @param {FillIn} [fillIn] */
async function createServer(v, fillIn) {
  const name = textArg(v.name, "서버 이름", 40);
  const software = v.software;
  if (software !== "vanilla" && software !== "paper" && !isLoader(software)) throw new Error("서버 종류를 골라 주세요.");
  const gameVersion = gameVersionArg(v.gameVersion);
  const loaderVersion = isLoader(software) ? textArg(v.loaderVersion, "로더 버전", 64) : "";
  const memoryMb = memoryArg(v.memoryMb ?? 2048);
  const root = serversRoot();
  const backupsFolder = path.join(root, "backups");
  try {
    fs.mkdirSync(root, { recursive: true });
  } catch (err) {
    throw new Error(`서버를 둘 폴더를 만들지 못했습니다: ${describeFsError(err)}`);
  }
  const base = folderNameFor(name);
  let folder = "";
  for (let n = 1; n < 1000 && !folder; n++) {
    const candidate = path.join(root, n === 1 ? base : `${base} (${n})`);
    // Windows does not tell "Backups" from "backups": that folder would be the backups folder itself.
    if (candidate.toLowerCase() === backupsFolder.toLowerCase()) continue;
    try {
      fs.mkdirSync(candidate);
      folder = candidate;
    } catch (err) {
      if (/** @type {any} */ (err).code !== "EEXIST") throw new Error(`서버 폴더를 만들지 못했습니다: ${describeFsError(err)}`);
    }
  }
  if (!folder) throw new Error("서버 폴더 이름을 정하지 못했습니다. 다른 이름을 써 보세요.");
  const key = crypto.randomUUID();
  const javaMajor = missingJavaMajor(gameVersion);
  const job = { key, name, received: 0, total: 0, stage: "받을 파일 찾는 중", javaMajor, controller: new AbortController() };
  installs.set(key, job);
  const signal = job.controller.signal;
  // A failed Java fetch leaves a server that the window offers to fetch for at its start; the jar is kept.
  const javaFetched = javaMajor === null ? Promise.resolve("") : Promise.resolve(javaMajor).then(ensureJava).then(
    () => "",
    (err) => `Java ${javaMajor} 런타임을 받지 못했습니다: ${errorText(err)}\n서버를 시작할 때 'Java ${javaMajor} 받기'로 다시 받을 수 있습니다.`,
  );
  // Everything is made in a working folder inside and moved up only once complete.
  let staging = "";
  try {
    staging = fs.mkdtempSync(path.join(folder, DOWNLOAD_PREFIX));
    let result = { build: /** @type {number | null} */ (null), note: "" };
    let launch = { jar: "server.jar", argsFile: "" };
    const onStage = (/** @type {string} */ stage, received = 0, total = 0) => Object.assign(job, { stage, received, total });
    if (isLoader(software)) {
      const java = await javaForInstaller(gameVersion);
      // The Java the installer needed is there now; the bar follows the installer.
      job.javaMajor = null;
      launch = await installLoader({ loader: software, gameVersion, loaderVersion, folder: staging, java, onStage, signal });
    } else {
      result = await fetchServerJar(software, gameVersion, staging, (received, total) => Object.assign(job, { received, total, stage: "서버 파일 받는 중" }), signal);
    }
    signal.throwIfAborted();
    if (fillIn) await fillIn(staging, onStage, signal);
    signal.throwIfAborted();
    for (const entry of fs.readdirSync(staging)) fs.renameSync(path.join(staging, entry), path.join(folder, entry));
    fs.rmdirSync(staging);
    const javaNote = await javaFetched;
    const note = [result.note, javaNote].filter(Boolean).join("\n");
    /** @type {Server} */
    const s = {
      id: crypto.randomUUID(), name, folder, software, gameVersion, build: result.build, jar: launch.jar, memoryMb,
      javaPath: "", domainLabel: "", firewall: false, firewallRule: null, createdAt: new Date().toISOString(),
      // Backups stay beside the servers, out of a synced Documents too.
      ...(root === documentsRoot() ? {} : { backupsFolder }),
      ...(isLoader(software) ? { loaderVersion, argsFile: launch.argsFile } : {}),
    };
    // The game takes its usual port unless told otherwise; one that another server of the list uses is told so.
    const port = freeGamePort();
    if (port !== GAME_PORT) setProperties(s, { "server-port": String(port) });
    addServer(s, showNewServer(s));
    if (note) appendLog(s, `[Wrenbarrow] ${note}`);
    return { id: s.id, folder, note, selected: settings.selectedId === s.id };
  } catch (err) {
    // The folder is ours and new; leave it only if something else put files in it.
    if (staging) fs.rmSync(staging, { recursive: true, force: true });
    try {
      fs.rmdirSync(folder);
    } catch {}
    throw err;
  } finally {
    installs.delete(key);
  }
}

module.exports = { createServer, cancelCreate, showNewServer, installsInProgress };
