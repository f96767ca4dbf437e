"use strict";

// Owns settings.json and the list of servers in it: reading every earlier form, and saving. Entries
// change only through here, so every change is saved; the rest of the app reads them.

const fs = require("node:fs");
const path = require("node:path");
const crypto = require("node:crypto");
const { settingsFile } = require("../platform/paths");
const { stamp } = require("../platform/stamp");
const { writeAtomic } = require("../platform/atomic-write");
const { fileOps, isHeld, whileHeldSync } = require("../platform/file-ops");
const { describeFsError } = require("../platform/error-text");
const { isObject, objectArg, safeHttpsUrl } = require("../platform/input-checks");
const { VERSION } = require("../platform/version");

/**
 * @typedef {{
 *   id: string, name: string, folder: string, software: string, gameVersion: string,
 *   build: number | null, jar: string, memoryMb: number, javaPath: string,
 *   domainLabel: string, firewall: boolean, firewallRule?: FirewallRule | null, keepPortOpen?: boolean,
 *   createdAt: string, loaderVersion?: string, argsFile?: string, [key: string]: unknown
 * }} Server argsFile, when set, starts the server from that arguments file in its folder instead of the jar
 * @typedef {{ port: number, java: string }} FirewallRule the Windows firewall rule made for a server, as made
 */

const SOFTWARE = { vanilla: "공식 서버", paper: "Paper", fabric: "Fabric", neoforge: "NeoForge", forge: "Forge", custom: "직접 넣은 서버" };
const ID_PATTERN = /^[A-Za-z0-9_-]{1,64}$/;

const settings = {
  /** @type {Server[]} */ servers: [],
  /** @type {string | null} */ selectedId: null,
  hostingUrl: "",
  /** The user's answer to turning on a server's remote console where it is off; null until asked. */
  /** @type {boolean | null} */ remoteConsoleConsent: null,
  /** The PC may sleep while servers run with nobody online. */
  sleepWhenEmpty: false,
  /** @type {Record<string, unknown>} */ extra: {},
};
const settingsStatus = { unreadable: false, held: false, legacy: false, notice: "" };

/** @param {unknown} v @param {number} fallback */
function memoryFrom(v, fallback) {
  if (typeof v === "number" && Number.isInteger(v)) return v;
  if (typeof v === "string") {
    const m = /^\s*(\d+)\s*([mMgG])?[bB]?\s*$/.exec(v);
    if (m) return Number(m[1]) * (/g/i.test(m[2] || "") ? 1024 : 1);
  }
  return fallback;
}

/**
 * Brings an entry written by any version into the current shape. Entries
 * without a folder are useless and dropped; a missing or duplicate id gets a new one.
 * @param {Record<string, any>} raw @param {Set<string>} seen
 * @returns {Server | null}
 */
function normalizeServer(raw, seen) {
  const folder = [raw.folder, raw.serverPath, raw.serverDir, raw.path].find((v) => typeof v === "string" && v.trim() !== "");
  if (!folder) return null;
  let id = typeof raw.id === "string" && ID_PATTERN.test(raw.id) && !seen.has(raw.id) ? raw.id : crypto.randomUUID();
  seen.add(id);
  const software = [raw.software, raw.serverType, raw.type].find((v) => typeof v === "string" && v in SOFTWARE) || "custom";
  const gameVersion = [raw.gameVersion, raw.mcVersion, raw.minecraftVersion, raw.version].find(
    (v) => typeof v === "string" && /^[0-9A-Za-z][0-9A-Za-z.\-_ ]{0,31}$/.test(v),
  );
  const jar = [raw.jar, raw.jarFile].find((v) => typeof v === "string" && v !== "" && path.basename(v) === v && /\.jar$/i.test(v)) || "";
  const legacyKeys = ["serverPath", "serverDir", "path", "serverType", "type", "mcVersion", "minecraftVersion", "version", "jarFile", "maxMemory", "memory", "javaExecutable"];
  /** @type {Record<string, unknown>} */
  const rest = { ...raw };
  for (const k of legacyKeys) delete rest[k];
  return {
    ...rest,
    id,
    name: typeof raw.name === "string" && raw.name.trim() ? raw.name.trim().slice(0, 40) : path.basename(folder) || "서버",
    folder: path.resolve(folder),
    software,
    gameVersion: gameVersion || "",
    build: Number.isInteger(raw.build) ? raw.build : null,
    jar: jar || "server.jar",
    memoryMb: Math.min(65536, Math.max(512, memoryFrom(raw.memoryMb ?? raw.maxMemory ?? raw.memory, 2048))),
    javaPath: [raw.javaPath, raw.javaExecutable].find((v) => typeof v === "string") || "",
    domainLabel: typeof raw.domainLabel === "string" ? raw.domainLabel : "",
    // `firewall` is the user's choice; whether a rule exists, and for what, is only known once recorded.
    firewall: raw.firewall === true,
    firewallRule: firewallRuleFrom(raw),
    // The user approved opening the port: it opens again at each start.
    keepPortOpen: raw.keepPortOpen === true,
    createdAt: typeof raw.createdAt === "string" ? raw.createdAt : new Date().toISOString(),
    ...launchFrom(raw),
  };
}

/** A loader's version and args file, kept only when the file stays inside the server's folder. @param {Record<string, any>} raw */
function launchFrom(raw) {
  if (typeof raw.loaderVersion !== "string") return {};
  const argsFile = typeof raw.argsFile === "string" && /^[\w.+-]+(\/[\w.+-]+)*\.txt$/.test(raw.argsFile) && !raw.argsFile.split("/").includes("..") ? raw.argsFile : "";
  return { loaderVersion: raw.loaderVersion.slice(0, 64), argsFile };
}

/**
 * The recorded firewall rule; left undefined for an entry from before rules were recorded
 * whose user ticked the option, which may hold one.
 * @param {Record<string, any>} raw @returns {FirewallRule | null | undefined}
 */
function firewallRuleFrom(raw) {
  const r = raw.firewallRule;
  if (isObject(r) && Number.isInteger(r.port) && r.port >= 1 && r.port <= 65535 && typeof r.java === "string" && r.java !== "") return { port: r.port, java: r.java };
  return r === undefined && raw.firewall === true ? undefined : null;
}

function loadSettings() {
  const file = settingsFile();
  let text;
  try {
    text = whileHeldSync(() => fileOps.readFileSync(file));
  } catch (err) {
    if (isHeld(err)) markHeld(file);
    else if (/** @type {any} */ (err).code !== "ENOENT") markUnreadable(file);
    return;
  }
  let data;
  try {
    data = JSON.parse(text.replace(/^\uFEFF/, ""));
  } catch {
    markUnreadable(file);
    return;
  }
  if (!isObject(data)) {
    markUnreadable(file);
    return;
  }
  const seen = new Set();
  /** @type {Server[]} */
  const servers = [];
  let selected = [data.selectedId, data.selectedServerId, data.selected].find((v) => typeof v === "string") || null;
  if (Array.isArray(data.servers)) {
    for (const raw of data.servers) {
      const s = isObject(raw) ? normalizeServer(raw, seen) : null;
      if (s) servers.push(s);
    }
  } else {
    // Versions before the server list kept one server in the top level (or under "server").
    const single = isObject(data.server) ? data.server : data;
    const s = normalizeServer({ ...single, id: undefined }, seen);
    if (s) {
      servers.push(s);
      selected = s.id;
      settingsStatus.legacy = true;
    }
  }
  const known = ["schema", "servers", "selectedId", "selectedServerId", "selected", "hostingUrl", "server", "remoteConsoleConsent", "sleepWhenEmpty"];
  settings.extra = {};
  if (!settingsStatus.legacy) for (const [k, v] of Object.entries(data)) if (!known.includes(k)) settings.extra[k] = v;
  settings.servers = servers;
  settings.selectedId = servers.some((s) => s.id === selected) ? selected : servers[0]?.id ?? null;
  settings.hostingUrl = typeof data.hostingUrl === "string" && safeHttpsUrl(data.hostingUrl) ? data.hostingUrl : "";
  settings.remoteConsoleConsent = typeof data.remoteConsoleConsent === "boolean" ? data.remoteConsoleConsent : null;
  settings.sleepWhenEmpty = data.sleepWhenEmpty === true;
}

/**
 * A file held by an antivirus or a syncing profile says nothing about its content: it is
 * neither kept aside as unreadable nor saved over, or the list in it would be lost.
 * @param {string} file
 */
function markHeld(file) {
  settingsStatus.held = true;
  settingsStatus.notice = `다른 프로그램(백신, 동기화 등)이 설정 파일을 쓰고 있어 읽지 못했습니다. 서버 목록을 비워 두었고 파일은 그대로 둡니다. 앱을 다시 시작해 보세요: ${file}`;
}

/** @param {string} file */
function markUnreadable(file) {
  settingsStatus.unreadable = true;
  settingsStatus.notice = `설정 파일을 읽지 못해 서버 목록을 비워 두었습니다. 원래 파일은 지우지 않고 보관합니다: ${file}`;
}

/** Whether the list holds what the file holds: false when the file was held or unreadable at start. */
function serverListRead() {
  return !settingsStatus.held && !settingsStatus.unreadable;
}

function saveSettings() {
  const file = settingsFile();
  if (settingsStatus.held) throw new Error(`설정 파일을 읽지 못한 채로 덮어쓰지 않도록 저장하지 않았습니다. 앱을 다시 시작해 보세요: ${file}`);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  if (settingsStatus.unreadable) {
    const aside = `${file}.unreadable-${stamp()}`;
    try {
      whileHeldSync(() => fileOps.renameSync(file, aside));
    } catch (err) {
      if (/** @type {any} */ (err).code !== "ENOENT") {
        throw new Error(`읽지 못한 설정 파일을 옮겨 둘 수 없어 저장하지 않았습니다. 파일을 닫거나 옮긴 뒤 다시 시도하세요: ${file}`);
      }
    }
    settingsStatus.unreadable = false;
    settingsStatus.notice = `읽지 못한 설정 파일은 여기에 보관했습니다: ${aside}`;
  }
  if (settingsStatus.legacy) {
    try {
      fs.copyFileSync(file, `${file}.before-${VERSION}`, fs.constants.COPYFILE_EXCL);
    } catch {}
    settingsStatus.legacy = false;
  }
  const data = {
    ...settings.extra,
    schema: 2,
    servers: settings.servers,
    selectedId: settings.selectedId,
    hostingUrl: settings.hostingUrl,
    remoteConsoleConsent: settings.remoteConsoleConsent,
    sleepWhenEmpty: settings.sleepWhenEmpty,
  };
  try {
    writeAtomic(file, JSON.stringify(data, null, 2) + "\n");
  } catch (err) {
    throw new Error(`설정을 저장하지 못했습니다: ${describeFsError(err)}`);
  }
}

/** @param {unknown} value @returns {Server} */
function serverArg(value) {
  const id = objectArg(value).id;
  if (typeof id !== "string" || !ID_PATTERN.test(id)) throw new Error("잘못된 서버 식별자입니다.");
  const s = settings.servers.find((x) => x.id === id);
  if (!s) throw new Error("서버를 찾을 수 없습니다. 목록에서 빠졌을 수 있습니다.");
  return s;
}

/** A new server joins the list, and the window shows it when `show`; a list that cannot be saved does not keep it. @param {Server} s @param {boolean} show */
function addServer(s, show) {
  settings.servers.push(s);
  if (show) settings.selectedId = s.id;
  try {
    saveSettings();
  } catch (err) {
    settings.servers.pop();
    throw err;
  }
}

/** @param {Server} s @param {Partial<Server>} changes */
function changeServer(s, changes) {
  Object.assign(s, changes);
  saveSettings();
}

/** Like changeServer, but a change that cannot be saved is not kept. @param {Server} s @param {Partial<Server>} changes */
function changeServerOrKeep(s, changes) {
  const before = Object.fromEntries(Object.keys(changes).map((k) => [k, s[k]]));
  try {
    changeServer(s, changes);
  } catch (err) {
    Object.assign(s, before);
    throw err;
  }
}

/** @param {Server} s */
function dropServer(s) {
  settings.servers = settings.servers.filter((x) => x !== s);
  if (settings.selectedId === s.id) settings.selectedId = settings.servers[0]?.id ?? null;
  saveSettings();
}

/** The app's own answers kept with the list, such as the remote console consent. @param {Partial<typeof settings>} changes */
function changeSettings(changes) {
  Object.assign(settings, changes);
  saveSettings();
}

/** @param {Server} s */
function selectServer(s) {
  settings.selectedId = s.id;
  saveSettings();
  return true;
}

/** @param {unknown} value */
function setHostingUrl(value) {
  const v = objectArg(value);
  const url = typeof v.url === "string" ? v.url.trim() : "";
  if (url && !safeHttpsUrl(url)) throw new Error("https:// 로 시작하는 안전한 주소만 쓸 수 있습니다.");
  settings.hostingUrl = url;
  saveSettings();
  return true;
}

module.exports = { SOFTWARE, settings, settingsStatus, loadSettings, serverListRead, serverArg, addServer, changeServer, changeServerOrKeep, dropServer, changeSettings, selectServer, setHostingUrl };
