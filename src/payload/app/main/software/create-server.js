"use strict";

// Owns creating a server: its new folder under Documents, the publisher's jar, and the progress the window shows meanwhile.

const fs = require("node:fs");
const path = require("node:path");
const crypto = require("node:crypto");
const { documentsRoot, backupsRoot } = require("../platform/paths");
const { describeFsError } = require("../platform/error-text");
const { textArg, gameVersionArg, memoryArg } = require("../platform/input-checks");
const { addServer } = require("../servers/settings");
const { fetchServerJar } = require("./publishers");
const { appendLog } = require("../servers/runtimes");

/** @typedef {import("../servers/settings").Server} Server */

/** @type {Map<string, { name: string, received: number, total: number, stage: string }>} */
const installs = new Map();

function installsInProgress() {
  return [...installs.values()];
}

/** @param {string} name */
function folderNameFor(name) {
  // Windows drops the dots and spaces that end a name; any whitespace among them goes with them.
  let base = name.normalize("NFC").replace(/[<>:"/\\|?*\u0000-\u001f]/g, "").slice(0, 60).trim().replace(/[.\s]+$/, "");
  if (!base || /^(con|prn|aux|nul|com\d|lpt\d)(\..*)?$/i.test(base)) base = "server";
  return base;
}

/** @param {Record<string, any>} v */
async function createServer(v) {
  const name = textArg(v.name, "서버 이름", 40);
  const software = v.software;
  if (software !== "vanilla" && software !== "paper") throw new Error("서버 종류를 골라 주세요.");
  const gameVersion = gameVersionArg(v.gameVersion);
  const memoryMb = memoryArg(v.memoryMb ?? 2048);
  const root = documentsRoot();
  try {
    fs.mkdirSync(root, { recursive: true });
  } catch (err) {
    throw new Error(`문서 폴더에 Wrenbarrow 폴더를 만들지 못했습니다: ${describeFsError(err)}`);
  }
  const base = folderNameFor(name);
  let folder = "";
  for (let n = 1; n < 1000 && !folder; n++) {
    const candidate = path.join(root, n === 1 ? base : `${base} (${n})`);
    // Windows does not tell "Backups" from "backups": that folder would be the backups folder itself.
    if (candidate.toLowerCase() === backupsRoot().toLowerCase()) continue;
    try {
      fs.mkdirSync(candidate);
      folder = candidate;
    } catch (err) {
      if (/** @type {any} */ (err).code !== "EEXIST") throw new Error(`서버 폴더를 만들지 못했습니다: ${describeFsError(err)}`);
    }
  }
  if (!folder) throw new Error("서버 폴더 이름을 정하지 못했습니다. 다른 이름을 써 보세요.");
  const key = crypto.randomUUID();
  installs.set(key, { name, received: 0, total: 0, stage: "배포처 정보 받는 중" });
  try {
    const result = await fetchServerJar(software, gameVersion, folder, (received, total) => {
      installs.set(key, { name, received, total, stage: "서버 파일 받는 중" });
    });
    /** @type {Server} */
    const s = {
      id: crypto.randomUUID(), name, folder, software, gameVersion, build: result.build, jar: "server.jar", memoryMb,
      javaPath: "", domainLabel: "", firewall: false, createdAt: new Date().toISOString(),
    };
    addServer(s);
    if (result.note) appendLog(s, `[Wrenbarrow] ${result.note}`);
    return { id: s.id, folder, note: result.note };
  } catch (err) {
    // The folder is ours and new; leave it only if something else put files in it.
    try {
      fs.rmdirSync(folder);
    } catch {}
    throw err;
  } finally {
    installs.delete(key);
  }
}

module.exports = { createServer, installsInProgress };
