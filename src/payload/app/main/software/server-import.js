"use strict";

// Owns bringing a server folder into the list that the app did not make (by hand, by another tool, or
// one taken off the list): its jar, game version and software as far as they can be told, and its port.

const fs = require("node:fs");
const path = require("node:path");
const crypto = require("node:crypto");
const { backupsRoot } = require("../platform/paths");
const { describeFsError } = require("../platform/error-text");
const { settings, addServer } = require("../servers/settings");
const { serverPort } = require("../servers/properties");
const { readZipEntry } = require("../java/zip-extract");
const { showNewServer } = require("./create-server");
const { pickPath } = require("../platform/dialogs");

/** @typedef {import("../servers/settings").Server} Server */

// version.json of a server jar is a few hundred bytes.
const MAX_VERSION_JSON = 64 * 1024;
const VERSION_TEXT = /^[0-9A-Za-z][0-9A-Za-z.\-_ ]{0,31}$/;

/** Windows does not tell case apart in paths, nor a trailing separator. @param {string} p */
function pathKey(p) {
  return path.resolve(p).replace(/[\\/]+$/, "").toLowerCase();
}

/** Whether one folder is the other or lies inside it. @param {string} a @param {string} b */
function overlaps(a, b) {
  const [x, y] = [pathKey(a), pathKey(b)];
  return x === y || x.startsWith(y + path.sep) || y.startsWith(x + path.sep);
}

/**
 * The server program among the folder's jars: the one the usual names point to, or the only one.
 * @param {string[]} jars
 */
function pickJar(jars) {
  const known = jars.filter((n) => /^(server|paper.*|purpur.*|minecraft_server.*|spigot.*)\.jar$/i.test(n));
  if (jars.length === 1) return jars[0];
  if (known.length === 1) return known[0];
  return jars.find((n) => n.toLowerCase() === "server.jar") || null;
}

/**
 * What the jar says of itself, then what its name says ("paper-1.20.4-496.jar", "minecraft_server.1.12.2.jar").
 * @param {string} jarFile @returns {Promise<{ software: string, gameVersion: string, build: number | null }>}
 */
async function identifyJar(jarFile) {
  const name = path.basename(jarFile);
  const byName = /^(paper|purpur|spigot)-(\d+\.\d+(?:\.\d+)?)(?:-(\d+))?\.jar$/i.exec(name) || /^(minecraft_server)\.(\d+\.\d+(?:\.\d+)?)\.jar$/i.exec(name);
  let gameVersion = byName ? byName[2] : "";
  let software = byName && byName[1].toLowerCase() === "paper" ? "paper" : byName && byName[1].toLowerCase() === "minecraft_server" ? "vanilla" : "";
  const build = byName && byName[3] ? Number(byName[3]) : null;
  try {
    const json = await readZipEntry(jarFile, "version.json", MAX_VERSION_JSON);
    const id = json ? JSON.parse(json.toString("utf8")).id : null;
    if (typeof id === "string" && VERSION_TEXT.test(id)) gameVersion = id;
    // Paper's launcher carries the list of the jars it unpacks; the official jar has none.
    if (!software) software = (await readZipEntry(jarFile, "META-INF/versions.list", MAX_VERSION_JSON)) ? "paper" : json ? "vanilla" : "";
  } catch {
    // A jar that cannot be read is still the server's; its version stays unknown.
  }
  return { software: software || "custom", gameVersion, build };
}

/**
 * Adds the folder to the list; refuses one that another listed server uses, or one of the app's own.
 * @param {string} chosen
 */
async function importFolder(chosen) {
  const folder = path.resolve(chosen);
  let names;
  try {
    names = fs.readdirSync(folder, { withFileTypes: true });
  } catch (err) {
    throw new Error(`폴더를 열지 못했습니다: ${describeFsError(err)}`);
  }
  const user = settings.servers.find((s) => overlaps(s.folder, folder));
  if (user) {
    throw new Error(pathKey(user.folder) === pathKey(folder) ? `이 폴더는 이미 목록의 '${user.name}' 서버가 쓰고 있습니다.` : `이 폴더는 목록의 '${user.name}' 서버 폴더와 겹칩니다. 서버마다 따로 된 폴더를 골라 주세요.`);
  }
  if (overlaps(backupsRoot(), folder)) throw new Error("백업 폴더는 서버로 가져올 수 없습니다. 백업에서 되돌리려면 '백업·복원'을 쓰세요.");
  const jars = names.filter((d) => d.isFile() && /\.jar$/i.test(d.name)).map((d) => d.name);
  const jar = pickJar(jars);
  if (!jar) {
    throw new Error(jars.length ? `서버 폴더에 jar 파일이 여러 개 있어 서버 프로그램을 고를 수 없습니다(${jars.join(", ")}). 서버 프로그램만 남기고 다시 가져오세요.` : "이 폴더에는 서버 프로그램(.jar 파일)이 없습니다. server.jar가 있는 폴더를 골라 주세요.");
  }
  const found = await identifyJar(path.join(folder, jar));
  const name = path.basename(folder).slice(0, 40).trim() || "가져온 서버";
  /** @type {Server} */
  const s = {
    id: crypto.randomUUID(), name, folder, software: found.software, gameVersion: found.gameVersion, build: found.build, jar, memoryMb: 2048,
    javaPath: "", domainLabel: "", firewall: false, createdAt: new Date().toISOString(),
  };
  const port = serverPort(s);
  const sharing = settings.servers.find((x) => {
    try {
      return serverPort(x) === port;
    } catch {
      return false;
    }
  });
  const selected = showNewServer(s);
  addServer(s, selected);
  const notes = [];
  if (!found.gameVersion) notes.push("게임 버전을 알아내지 못했습니다. 서버를 켜려면 '설정·버전'에서 Java 프로그램을 직접 골라 주세요.");
  if (sharing) notes.push(`포트 ${port}번은 '${sharing.name}' 서버도 씁니다. 두 서버를 함께 켜려면 한쪽의 포트를 '설정·버전'에서 바꾸세요.`);
  return { id: s.id, name, folder, selected, note: notes.join("\n") };
}

/** Asks for the folder with Windows' own picker, then brings it in; null when the user cancels. */
async function importServer() {
  const folder = await pickPath({ title: "가져올 서버 폴더 고르기", properties: ["openDirectory"] });
  return folder === null ? null : importFolder(folder);
}

module.exports = { importServer, importFolder };
