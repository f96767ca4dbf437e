"use strict";

// Wrenbarrow main process: keeps the list of servers, runs them, and answers the window.

const electron = require("electron");
const { app, BrowserWindow, ipcMain, Tray, Menu, dialog, shell, nativeImage } = electron;
const fs = require("node:fs");
const fsp = require("node:fs/promises");
const path = require("node:path");
const os = require("node:os");
const crypto = require("node:crypto");
const https = require("node:https");
const childProcess = require("node:child_process");
const { StringDecoder } = require("node:string_decoder");

const VERSION = "0.27.0";
const ERROR_CAPTION = "Wrenbarrow 시작 오류";
const MARKER_LIMIT = 2000;

// ---------------------------------------------------------------------------
// Start-up reports. The updater that launched us watches this file; it must be
// wired before anything else can fail.

const markerPath = process.env.WRENBARROW_STARTUP_MARKER || "";

/** @param {unknown} value */
function asText(value) {
  try {
    return String(value);
  } catch {
    return require("node:util").inspect(value);
  }
}

/** @param {string} text */
function cutDetail(text) {
  if (text.length <= MARKER_LIMIT) return text;
  let end = MARKER_LIMIT;
  const last = text.charCodeAt(end - 1);
  // Half a surrogate pair cannot be written as UTF-8; drop it rather than write U+FFFD.
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return text.slice(0, end);
}

/** @param {string} status @param {unknown} detail */
function report(status, detail) {
  if (!markerPath) return;
  try {
    fs.writeFileSync(markerPath, status + "\n" + cutDetail(asText(detail)));
  } catch {
    // The updater times out on its own when the report is lost.
  }
}

/** @param {unknown} failure */
function startupFailure(failure) {
  const f = /** @type {any} */ (failure);
  const hasStack = f !== null && typeof f === "object" && typeof f.stack === "string" && f.stack !== "";
  report("ERROR", hasStack ? f.stack : asText(failure));
  const hasMessage = f !== null && typeof f === "object" && typeof f.message === "string" && f.message !== "";
  try {
    dialog.showErrorBox(ERROR_CAPTION, hasMessage ? f.message : asText(failure));
  } catch {
    // Nothing else is left to tell the user with.
  }
  if (!setUpDone) app.exit(1);
}

let setUpDone = false;
process.on("uncaughtException", startupFailure);
process.on("unhandledRejection", startupFailure);

// The address modules are loaded by file name: each keeps its own type checking.
/** @param {string} name */
function ownModule(name) {
  return require(path.join(__dirname, name));
}

/**
 * @typedef {{ destination: string, netmask: string, gateway: string, interface: string, metric: number }} Route
 * @typedef {{ method: "pcp" | "nat-pmp", externalAddress: string, externalPort: number, lifetime: number }} Mapping
 * @typedef {{ start(): Promise<Mapping>, stop(): Promise<void>, on(event: "lost", listener: (err: Error) => void): unknown }} PortMapper
 * @typedef {{
 *   classifyAddress(text: string): { family: 4 | 6, public: boolean, range: string },
 *   defaultRoutes(options?: object): Promise<Route[]>,
 *   createPortMapper(options: { gateway: string, internalPort: number, lifetime?: number }): PortMapper,
 *   checkIpv6(port: number, options: { timeoutMs: number }): Promise<{ address: string | null, reachable: boolean }>,
 * }} NetworkModule
 * @typedef {{ start(): Promise<unknown>, stop(): Promise<unknown>, on(event: "lost", listener: (err: Error) => void): unknown }} Lease
 * @typedef {{
 *   discover(options: { gateway: string, timeoutMs: number }): Promise<object | null>,
 *   externalAddress(device: object): Promise<string>,
 *   createLease(device: object, options: { externalPort: number, internalPort: number, internalClient: string, ownerTag: string, leaseSeconds?: number }): Lease,
 * }} IgdModule
 * @typedef {{ a: string[], aaaa: string[], srv: { target: string, port: number }[], matches: { a: boolean, aaaa: boolean, srv: boolean } }} DomainCheck
 * @typedef {{
 *   ZONE: string,
 *   validateName(label: string): string | null,
 *   fullName(label: string): string,
 *   check(label: string, options: { ipv4: string | null, ipv6: string | null, port: number }): Promise<DomainCheck>,
 *   update(label: string, token: string, options: { ipv4: string | null, ipv6: string | null }): Promise<{ ok: true }>,
 *   redact(text: string, token: string): string,
 * }} DomainModule
 */

/** @type {NetworkModule} */
const network = ownModule("network.js");
/** @type {IgdModule} */
const igd = ownModule("igd.js");
/** @type {DomainModule} */
const domain = ownModule("domain.js");

// Limits that tests shorten.
const limits = {
  stopWaitMs: 30000,
  killWaitMs: 5000,
  saveWaitMs: 15000,
  firewallMs: 130000,
  helperMs: 20000,
  requestTimeoutMs: 30000,
  versionCacheMs: 10 * 60 * 1000,
};

// ---------------------------------------------------------------------------
// Paths

function documentsRoot() {
  return path.join(app.getPath("documents"), "Wrenbarrow");
}
function backupsRoot() {
  return path.join(documentsRoot(), "backups");
}
function dataRoot() {
  const local = process.env.LOCALAPPDATA || path.join(os.homedir(), "AppData", "Local");
  return path.join(local, "Wrenbarrow");
}
function settingsFile() {
  return path.join(app.getPath("userData"), "settings.json");
}

function stamp(date = new Date()) {
  /** @param {number} n */
  const p = (n) => String(n).padStart(2, "0");
  return `${date.getFullYear()}${p(date.getMonth() + 1)}${p(date.getDate())}-${p(date.getHours())}${p(date.getMinutes())}${p(date.getSeconds())}`;
}

/** Writes a file through a temporary name so a crash never leaves half of it. */
/** @param {string} file @param {string | Buffer} data */
function writeAtomic(file, data) {
  const tmp = `${file}.tmp-${process.pid}-${crypto.randomBytes(4).toString("hex")}`;
  try {
    const fd = fs.openSync(tmp, "wx", 0o600);
    try {
      fs.writeFileSync(fd, data);
      fs.fsyncSync(fd);
    } finally {
      fs.closeSync(fd);
    }
    fs.renameSync(tmp, file);
  } catch (err) {
    try {
      fs.unlinkSync(tmp);
    } catch {}
    throw err;
  }
}

// ---------------------------------------------------------------------------
// Settings

/**
 * @typedef {{
 *   id: string, name: string, folder: string, software: string, gameVersion: string,
 *   build: number | null, jar: string, memoryMb: number, javaPath: string,
 *   domainLabel: string, firewall: boolean, createdAt: string, [key: string]: unknown
 * }} Server
 */

const SOFTWARE = { vanilla: "공식 서버", paper: "Paper", custom: "직접 넣은 서버" };
const ID_PATTERN = /^[A-Za-z0-9_-]{1,64}$/;

const settings = {
  /** @type {Server[]} */ servers: [],
  /** @type {string | null} */ selectedId: null,
  hostingUrl: "",
  /** @type {Record<string, unknown>} */ extra: {},
};
const settingsStatus = { unreadable: false, legacy: false, notice: "" };

/** @param {unknown} v */
function isObject(v) {
  return v !== null && typeof v === "object" && !Array.isArray(v);
}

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
    firewall: raw.firewall === true,
    createdAt: typeof raw.createdAt === "string" ? raw.createdAt : new Date().toISOString(),
  };
}

function loadSettings() {
  const file = settingsFile();
  let text;
  try {
    text = fs.readFileSync(file, "utf8");
  } catch (err) {
    if (/** @type {any} */ (err).code !== "ENOENT") markUnreadable(file);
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
  const known = ["schema", "servers", "selectedId", "selectedServerId", "selected", "hostingUrl", "server"];
  settings.extra = {};
  if (!settingsStatus.legacy) for (const [k, v] of Object.entries(data)) if (!known.includes(k)) settings.extra[k] = v;
  settings.servers = servers;
  settings.selectedId = servers.some((s) => s.id === selected) ? selected : servers[0]?.id ?? null;
  settings.hostingUrl = typeof data.hostingUrl === "string" && safeHttpsUrl(data.hostingUrl) ? data.hostingUrl : "";
}

/** @param {string} file */
function markUnreadable(file) {
  settingsStatus.unreadable = true;
  settingsStatus.notice = `설정 파일을 읽지 못해 서버 목록을 비워 두었습니다. 원래 파일은 지우지 않고 보관합니다: ${file}`;
}

function saveSettings() {
  const file = settingsFile();
  fs.mkdirSync(path.dirname(file), { recursive: true });
  if (settingsStatus.unreadable) {
    const aside = `${file}.unreadable-${stamp()}`;
    try {
      fs.renameSync(file, aside);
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
  };
  try {
    writeAtomic(file, JSON.stringify(data, null, 2) + "\n");
  } catch (err) {
    throw new Error(`설정을 저장하지 못했습니다: ${describeFsError(err)}`);
  }
}

/** @param {unknown} err */
function describeFsError(err) {
  const e = /** @type {any} */ (err);
  const where = e && e.path ? ` (${e.path})` : "";
  switch (e && e.code) {
    case "ENOSPC":
      return "디스크 공간이 부족합니다" + where;
    case "EACCES":
    case "EPERM":
      return "접근 권한이 없거나 다른 프로그램이 파일을 쓰고 있습니다" + where;
    case "EBUSY":
      return "다른 프로그램이 파일을 쓰고 있습니다" + where;
    case "ENOENT":
      return "파일이나 폴더가 없습니다" + where;
    case "EEXIST":
      return "같은 이름이 이미 있습니다" + where;
    default:
      return (e && e.message) || asText(err);
  }
}

// ---------------------------------------------------------------------------
// Runtime state of each server (never saved)

/**
 * @typedef {{
 *   proc: import("node:child_process").ChildProcess | null, status: string, log: string[],
 *   startedAt: number | null, lastError: string, stopRequested: boolean,
 *   exited: Promise<void> | null, lineWaiters: Set<(line: string) => void>,
 *   net: NetState, busy: string,
 * }} Runtime
 * @typedef {{
 *   mapper: PortMapper | null, lease: Lease | null, helper: { port: number, ownerTag: string, localIPv4: string } | null,
 *   methods: { name: string, ok: boolean, message: string, skipped?: boolean }[], externalAddress: string | null, externalPort: number | null,
 *   method: string, addressNote: string, ipv6: string | null, ipv6Reachable: boolean, open: boolean,
 *   domainCheck: DomainCheck | null, domainError: string, firewall: string, checkedAt: string,
 * }} NetState
 */

/** @type {Map<string, Runtime>} */
const runtimes = new Map();
/** @type {Map<string, { name: string, received: number, total: number, stage: string }>} */
const installs = new Map();
// Dynamic DNS tokens live here and nowhere else.
/** @type {Map<string, string>} */
const domainTokens = new Map();
const LOG_LINES = 2000;

/** @returns {NetState} */
function emptyNet() {
  return {
    mapper: null, lease: null, helper: null, methods: [], externalAddress: null, externalPort: null, method: "",
    addressNote: "", ipv6: null, ipv6Reachable: false, open: false, domainCheck: null, domainError: "", firewall: "", checkedAt: "",
  };
}

/** @param {string} id @returns {Runtime} */
function runtimeOf(id) {
  let rt = runtimes.get(id);
  if (!rt) {
    rt = { proc: null, status: "stopped", log: [], startedAt: null, lastError: "", stopRequested: false, exited: null, lineWaiters: new Set(), net: emptyNet(), busy: "" };
    runtimes.set(id, rt);
  }
  return rt;
}

/** @param {Server} s */
function isRunning(s) {
  const rt = runtimes.get(s.id);
  return !!(rt && rt.proc);
}

/** @param {Server} s @param {string} line */
function appendLog(s, line) {
  const rt = runtimeOf(s.id);
  rt.log.push(line);
  if (rt.log.length > LOG_LINES) rt.log.splice(0, rt.log.length - LOG_LINES);
  if (settings.selectedId === s.id) sendToWindow("log", line);
  for (const w of rt.lineWaiters) w(line);
}

/** @param {string} channel @param {string} text */
function sendToWindow(channel, text) {
  if (mainWindow && !mainWindow.isDestroyed()) mainWindow.webContents.send(channel, text);
}

// ---------------------------------------------------------------------------
// Java runtimes

const JAVA_MAJORS = [8, 11, 17, 21, 25];

/**
 * The Java majors a game version runs on, preferred first.
 * @param {string} v @returns {number[] | null}
 */
function javaMajorsFor(v) {
  let m = /^1\.(\d+)(?:\.(\d+))?/.exec(v);
  if (m) {
    const minor = Number(m[1]);
    const patch = Number(m[2] || 0);
    if (minor < 17) return [8, 11];
    if (minor < 20 || (minor === 20 && patch < 5)) return [17, 21];
    if (minor < 22) return [21, 25];
    return [25];
  }
  m = /^(\d{2})\.\d+/.exec(v); // year-based releases
  if (m && Number(m[1]) >= 25) return [25];
  m = /^(\d{2})w(\d{2})[a-z]$/.exec(v); // snapshots
  if (m) {
    const week = Number(m[1]) * 100 + Number(m[2]);
    if (week >= 2600) return [25];
    if (week >= 2414) return [21, 25];
    if (week >= 2119) return [17, 21];
    return [8, 11];
  }
  return null;
}

/** @param {number} major */
function bundledJava(major) {
  return path.join(dataRoot(), "java", String(major), "bin", "java.exe");
}

/** @param {string} file */
function isFile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

/** @param {string} p */
function checkJavaProgram(p) {
  if (!path.isAbsolute(p)) throw new Error("Java 프로그램은 전체 경로로 지정해야 합니다.");
  if (!/^javaw?(\.exe)?$/i.test(path.basename(p))) throw new Error("java.exe 파일을 골라 주세요.");
  if (!isFile(p)) throw new Error(`지정한 Java 프로그램이 없습니다: ${p}`);
}

/** @param {Server} s @returns {string} */
function resolveJava(s) {
  if (s.javaPath) {
    checkJavaProgram(s.javaPath);
    return s.javaPath;
  }
  const majors = javaMajorsFor(s.gameVersion);
  if (!majors) throw new Error("게임 버전을 알 수 없어 Java를 고를 수 없습니다. '설정·버전'에서 Java 프로그램을 직접 지정하세요.");
  for (const major of majors) if (isFile(bundledJava(major))) return bundledJava(major);
  throw new Error(`이 서버(게임 버전 ${s.gameVersion})에 필요한 Java ${majors[0]} 런타임이 없습니다: ${bundledJava(majors[0])}\n'설정·버전'에서 Java 프로그램을 직접 지정할 수 있습니다.`);
}

// ---------------------------------------------------------------------------
// Publishers

const USER_AGENT = `Wrenbarrow/${VERSION} (Minecraft server manager for Windows)`;
const VANILLA_MANIFEST = "https://piston-meta.mojang.com/mc/game/version_manifest_v2.json";
const PAPER_API = "https://fill.papermc.io/v3/projects/paper";
const EULA_URL = "https://aka.ms/MinecraftEULA";

/** @param {string} url */
function hostOf(url) {
  try {
    return new URL(url).host;
  } catch {
    return url;
  }
}

/**
 * Opens an HTTPS GET and gives the response once it says 200. Only https is followed, redirects included.
 * @param {string} url @param {number} [redirects]
 * @returns {Promise<import("node:http").IncomingMessage>}
 */
function request(url, redirects = 5) {
  return new Promise((resolve, reject) => {
    let target;
    try {
      target = new URL(url);
    } catch {
      reject(new Error(`배포처 주소가 올바르지 않습니다: ${url}`));
      return;
    }
    if (target.protocol !== "https:") {
      reject(new Error(`보안 연결(https)이 아닌 주소에서는 내려받지 않습니다: ${target.host}`));
      return;
    }
    const req = https.get(target, { headers: { "User-Agent": USER_AGENT }, timeout: limits.requestTimeoutMs }, (res) => {
      const code = res.statusCode || 0;
      if (code >= 300 && code < 400 && res.headers.location) {
        res.resume();
        if (redirects <= 0) reject(new Error(`배포처가 너무 여러 번 다른 주소로 넘겼습니다: ${target.host}`));
        else resolve(request(new URL(res.headers.location, target).href, redirects - 1));
        return;
      }
      if (code !== 200) {
        res.resume();
        reject(new Error(code === 404 ? `배포처에 파일이 없습니다(HTTP 404): ${target.host}${target.pathname}` : `배포처가 요청에 응답하지 않았습니다(HTTP ${code}): ${target.host}`));
        return;
      }
      resolve(res);
    });
    req.on("timeout", () => req.destroy(Object.assign(new Error("timeout"), { code: "ETIMEDOUT" })));
    req.on("error", (err) => reject(new Error(`배포처(${target.host})에 연결하지 못했습니다: ${/** @type {any} */ (err).code || err.message}`)));
  });
}

/** @param {import("node:http").IncomingMessage} res @param {number} max @returns {Promise<Buffer>} */
function readBody(res, max) {
  return new Promise((resolve, reject) => {
    /** @type {Buffer[]} */
    const chunks = [];
    let size = 0;
    res.on("data", (/** @type {Buffer} */ c) => {
      size += c.length;
      if (size > max) res.destroy(new Error("too large"));
      else chunks.push(c);
    });
    res.on("end", () => resolve(Buffer.concat(chunks)));
    res.on("error", () => reject(new Error("배포처 응답이 중간에 끊겼습니다. 다시 시도하세요.")));
    res.on("aborted", () => reject(new Error("배포처 응답이 중간에 끊겼습니다. 다시 시도하세요.")));
  });
}

/** @param {string} url @param {string} [sha1] @returns {Promise<any>} */
async function getJson(url, sha1) {
  const body = await readBody(await request(url), 16 * 1024 * 1024);
  if (sha1 && crypto.createHash("sha1").update(body).digest("hex") !== sha1.toLowerCase()) {
    throw new Error(`배포처 정보의 검사값이 맞지 않습니다: ${hostOf(url)}`);
  }
  try {
    return JSON.parse(body.toString("utf8"));
  } catch {
    throw new Error(`배포처 응답을 해석하지 못했습니다: ${hostOf(url)}`);
  }
}

/**
 * Downloads into dest, checking size and checksum; nothing is left behind on failure.
 * @param {string} url @param {string} dest
 * @param {{ algorithm: string, expected: string, size?: number, onProgress?: (received: number, total: number) => void }} check
 */
async function download(url, dest, check) {
  const part = dest + ".part";
  const res = await request(url);
  const declared = Number(res.headers["content-length"]) || 0;
  const total = check.size || declared;
  const hash = crypto.createHash(check.algorithm);
  let received = 0;
  try {
    await new Promise((resolve, reject) => {
      const out = fs.createWriteStream(part, { mode: 0o600 });
      let failed = false;
      /** @param {Error} err */
      const fail = (err) => {
        if (failed) return;
        failed = true;
        res.destroy();
        out.destroy();
        if (out.closed) reject(err);
        else out.once("close", () => reject(err));
      };
      const cut = () => fail(new Error("서버 파일을 내려받다가 연결이 끊겼습니다. 다시 시도하세요."));
      res.on("aborted", cut);
      res.on("error", cut);
      res.on("close", () => {
        if (!res.complete) cut();
      });
      out.on("error", (err) => fail(new Error(`서버 파일을 저장하지 못했습니다: ${describeFsError(err)}`)));
      res.on("data", (/** @type {Buffer} */ chunk) => {
        received += chunk.length;
        hash.update(chunk);
        if (check.onProgress) check.onProgress(received, total);
        if (!out.write(chunk)) res.pause();
      });
      out.on("drain", () => res.resume());
      res.on("end", () => {
        if (failed) return;
        out.end();
        out.once("close", () => resolve(undefined));
      });
    });
    if ((declared && received !== declared) || (check.size && received !== check.size)) {
      throw new Error("서버 파일을 내려받다가 연결이 끊겼습니다. 다시 시도하세요.");
    }
    if (hash.digest("hex") !== check.expected.toLowerCase()) {
      throw new Error("내려받은 서버 파일의 검사값이 배포처가 알린 값과 달라 파일을 지웠습니다. 잠시 뒤 다시 시도하세요.");
    }
    fs.renameSync(part, dest);
  } catch (err) {
    try {
      fs.unlinkSync(part);
    } catch {}
    throw err;
  }
}

/** @type {Map<string, { at: number, value: any }>} */
const publisherCache = new Map();

/** @param {string} key @param {() => Promise<any>} load */
async function cached(key, load) {
  const hit = publisherCache.get(key);
  if (hit && Date.now() - hit.at < limits.versionCacheMs) return hit.value;
  const value = await load();
  publisherCache.set(key, { at: Date.now(), value });
  return value;
}

const RELEASE_VERSION = /^\d+(\.\d+)+$/;

/** @param {string} software @returns {Promise<{ versions: string[], latest: string }>} */
async function listVersions(software) {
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
 * @returns {Promise<{ build: number | null, note: string }>}
 */
async function fetchServerJar(software, gameVersion, folder, onProgress) {
  const dest = path.join(folder, "server.jar");
  if (software === "vanilla") {
    const manifest = await cached("vanilla", () => getJson(VANILLA_MANIFEST));
    const entry = (manifest.versions || []).find((/** @type {any} */ v) => v && v.id === gameVersion);
    if (!entry || typeof entry.url !== "string") throw new Error(`공식 배포처 목록에 없는 게임 버전입니다: ${gameVersion}`);
    const meta = await getJson(entry.url, typeof entry.sha1 === "string" ? entry.sha1 : undefined);
    const server = meta.downloads && meta.downloads.server;
    if (!server || typeof server.url !== "string" || typeof server.sha1 !== "string") {
      throw new Error(`게임 버전 ${gameVersion}에는 공식 서버 프로그램이 없습니다.`);
    }
    await download(server.url, dest, { algorithm: "sha1", expected: server.sha1, size: Number(server.size) || undefined, onProgress });
    return { build: null, note: "" };
  }
  if (software === "paper") {
    const builds = await getJson(`${PAPER_API}/versions/${encodeURIComponent(gameVersion)}/builds`);
    if (!Array.isArray(builds) || builds.length === 0) throw new Error(`Paper에 게임 버전 ${gameVersion}용 빌드가 없습니다.`);
    const build = builds.find((b) => b && b.channel === "STABLE") || builds[0];
    const file = build.downloads && build.downloads["server:default"];
    if (!file || typeof file.url !== "string" || !file.checksums || typeof file.checksums.sha256 !== "string") {
      throw new Error("Paper 배포처 정보에 내려받을 파일이 없습니다.");
    }
    await download(file.url, dest, { algorithm: "sha256", expected: file.checksums.sha256, size: Number(file.size) || undefined, onProgress });
    const note = build.channel === "STABLE" ? "" : `아직 안정판이 없어 시험판(${build.channel}) 빌드 ${build.id}번을 받았습니다.`;
    return { build: Number.isInteger(build.id) ? build.id : null, note };
  }
  throw new Error("서버 종류를 골라 주세요.");
}

// ---------------------------------------------------------------------------
// Input checks

/** @param {unknown} value @returns {Record<string, any>} */
function objectArg(value) {
  if (!isObject(value)) throw new Error("잘못된 요청입니다.");
  return /** @type {Record<string, any>} */ (value);
}

/** @param {unknown} value @returns {Server} */
function serverArg(value) {
  const id = objectArg(value).id;
  if (typeof id !== "string" || !ID_PATTERN.test(id)) throw new Error("잘못된 서버 식별자입니다.");
  const s = settings.servers.find((x) => x.id === id);
  if (!s) throw new Error("서버를 찾을 수 없습니다. 목록에서 빠졌을 수 있습니다.");
  return s;
}

/**
 * The particle that fits the word's last syllable (with or without a final consonant).
 * @param {string} word @param {string} withFinal @param {string} without
 */
function josa(word, withFinal, without) {
  const code = word.charCodeAt(word.length - 1);
  if (code < 0xac00 || code > 0xd7a3) return `${withFinal}(${without})`;
  return (code - 0xac00) % 28 ? withFinal : without;
}

/** @param {unknown} v @param {string} what @param {number} max */
function textArg(v, what, max) {
  const t = typeof v === "string" ? v.trim() : "";
  if (!t) throw new Error(`${what}${josa(what, "을", "를")} 입력하세요.`);
  if (t.length > max) throw new Error(`${what}${josa(what, "은", "는")} ${max}자까지 쓸 수 있습니다.`);
  if (/[\u0000-\u001f\u007f]/.test(t)) throw new Error(`${what}에 쓸 수 없는 글자가 있습니다.`);
  return t;
}

/** @param {unknown} v @param {string} what @param {number} min @param {number} max */
function intArg(v, what, min, max) {
  const n = typeof v === "string" && /^\s*\d+\s*$/.test(v) ? Number(v) : v;
  if (typeof n !== "number" || !Number.isInteger(n) || n < min || n > max) {
    throw new Error(`${what}${josa(what, "은", "는")} ${min}부터 ${max} 사이의 정수여야 합니다.`);
  }
  return n;
}

/** @param {unknown} v */
function gameVersionArg(v) {
  if (typeof v !== "string" || !/^[0-9A-Za-z][0-9A-Za-z.\-_ ]{0,31}$/.test(v)) throw new Error("게임 버전을 골라 주세요.");
  return v;
}

/** @param {unknown} v */
function memoryArg(v) {
  const max = Math.max(1024, Math.floor(os.totalmem() / 1048576) - 1024);
  return intArg(v, "메모리(MB)", 512, Math.min(65536, max));
}

/** @param {string} text */
function safeHttpsUrl(text) {
  try {
    const u = new URL(text);
    return u.protocol === "https:" && !u.username && !u.password && !!u.hostname;
  } catch {
    return false;
  }
}

/**
 * Resolves a path given by the window inside the server's folder; anything that
 * would leave it (.., another drive, a link pointing out) is refused.
 * @param {Server} s @param {unknown} rel
 */
function insideServer(s, rel) {
  if (rel === undefined || rel === null) rel = "";
  if (typeof rel !== "string" || rel.length > 1024 || /[\u0000-\u001f:*?"<>|]/.test(rel)) throw new Error("잘못된 파일 경로입니다.");
  const root = path.resolve(s.folder);
  const target = path.resolve(root, rel);
  const relative = path.relative(root, target);
  const outside = () => new Error("서버 폴더 밖의 파일은 열 수 없습니다.");
  if (relative === ".." || relative.startsWith(".." + path.sep) || path.isAbsolute(relative)) throw outside();
  let realRoot;
  try {
    realRoot = fs.realpathSync.native(root);
  } catch {
    throw new Error(`서버 폴더가 없습니다: ${root}`);
  }
  let probe = target;
  for (;;) {
    try {
      const real = fs.realpathSync.native(probe);
      const r = path.relative(realRoot, real);
      if (r === ".." || r.startsWith(".." + path.sep) || path.isAbsolute(r)) throw outside();
      break;
    } catch (err) {
      if (/** @type {any} */ (err).code !== "ENOENT" || probe === root) throw err;
      probe = path.dirname(probe);
    }
  }
  return target;
}

// ---------------------------------------------------------------------------
// server.properties

/**
 * @typedef {{ kind: "port" | "int" | "text" | "enum" | "bool", label: string, def: string | number | boolean,
 *   min?: number, max?: number, values?: string[], legacy?: string[] }} PropertySpec
 * @type {Record<string, PropertySpec>}
 */
const PROPERTIES = {
  "server-port": { kind: "port", label: "포트", def: 25565, min: 1, max: 65535 },
  "max-players": { kind: "int", label: "최대 인원", def: 20, min: 1, max: 1000 },
  motd: { kind: "text", label: "서버 소개(MOTD)", def: "A Minecraft Server", max: 150 },
  gamemode: { kind: "enum", label: "게임 모드", def: "survival", values: ["survival", "creative", "adventure", "spectator"] },
  difficulty: { kind: "enum", label: "난이도", def: "easy", values: ["peaceful", "easy", "normal", "hard"] },
  pvp: { kind: "bool", label: "PvP", def: true },
  "online-mode": { kind: "bool", label: "정품 인증", def: true },
  "white-list": { kind: "bool", label: "화이트리스트", def: false },
  "view-distance": { kind: "int", label: "시야 거리", def: 10, min: 3, max: 32 },
};

/**
 * Splits a properties text (read as Latin-1, so every byte stays as it was) into
 * logical entries with the line span each one takes.
 * @param {string} text
 */
function parseProperties(text) {
  const lines = text.split(/\r?\n/);
  /** @type {{ key: string, value: string, first: number, last: number }[]} */
  const entries = [];
  for (let i = 0; i < lines.length; i++) {
    const first = i;
    let line = lines[i].replace(/^[ \t\f]+/, "");
    if (line === "" || line[0] === "#" || line[0] === "!") continue;
    while (endsWithContinuation(line) && i + 1 < lines.length) {
      line = line.slice(0, -1) + lines[++i].replace(/^[ \t\f]+/, "");
    }
    if (endsWithContinuation(line)) line = line.slice(0, -1);
    let k = 0;
    let key = "";
    while (k < line.length) {
      const c = line[k];
      if (c === "\\") {
        key += line.slice(k, k + 2);
        k += 2;
        continue;
      }
      if (c === "=" || c === ":" || c === " " || c === "\t" || c === "\f") break;
      key += c;
      k++;
    }
    let rest = line.slice(k).replace(/^[ \t\f]*/, "");
    if (rest[0] === "=" || rest[0] === ":") rest = rest.slice(1).replace(/^[ \t\f]*/, "");
    entries.push({ key: unescapeProperty(key), value: unescapeProperty(rest), first, last: i });
  }
  return { lines, entries };
}

/** @param {string} line */
function endsWithContinuation(line) {
  const m = /\\+$/.exec(line);
  return !!m && m[0].length % 2 === 1;
}

/** @param {string} s */
function unescapeProperty(s) {
  let out = "";
  for (let i = 0; i < s.length; i++) {
    const c = s[i];
    if (c !== "\\" || i + 1 >= s.length) {
      out += c;
      continue;
    }
    const n = s[++i];
    if (n === "u" && /^[0-9a-fA-F]{4}$/.test(s.slice(i + 1, i + 5))) {
      out += String.fromCharCode(parseInt(s.slice(i + 1, i + 5), 16));
      i += 4;
    } else out += n === "t" ? "\t" : n === "n" ? "\n" : n === "r" ? "\r" : n === "f" ? "\f" : n;
  }
  return out;
}

/** Escapes a value so that both Latin-1 and UTF-8 readers of the game load the same text. */
/** @param {string} v */
function escapeProperty(v) {
  let out = "";
  for (let i = 0; i < v.length; i++) {
    const c = v[i];
    const code = v.charCodeAt(i);
    if (c === "\\") out += "\\\\";
    else if (c === " " && i === 0) out += "\\ ";
    else if (c === "\t") out += "\\t";
    else if (c === "\n") out += "\\n";
    else if (c === "\r") out += "\\r";
    else if (c === "\f") out += "\\f";
    else if (code < 0x20 || code > 0x7e) out += "\\u" + code.toString(16).padStart(4, "0");
    else out += c;
  }
  return out;
}

/** Latin-1 text back to what the user meant when the file was written as UTF-8. */
/** @param {string} v */
function displayValue(v) {
  if (!/[\u0080-\u00ff]/.test(v)) return v;
  const bytes = Buffer.from(v, "latin1");
  const text = bytes.toString("utf8");
  return Buffer.from(text, "utf8").equals(bytes) ? text : v;
}

/** @param {Server} s */
function propertiesFile(s) {
  return path.join(s.folder, "server.properties");
}

/** @param {Server} s */
function readPropertiesText(s) {
  try {
    return fs.readFileSync(propertiesFile(s), "latin1");
  } catch (err) {
    if (/** @type {any} */ (err).code === "ENOENT") return "";
    throw new Error(`server.properties를 읽지 못했습니다: ${describeFsError(err)}`);
  }
}

/** @param {Server} s */
function readProperties(s) {
  const { entries } = parseProperties(readPropertiesText(s));
  /** @type {Record<string, string | number | boolean>} */
  const values = {};
  for (const [key, spec] of Object.entries(PROPERTIES)) {
    const found = entries.filter((e) => e.key === key).pop();
    const raw = found ? displayValue(found.value) : "";
    const v = raw.trim();
    if (!found || (v === "" && spec.kind !== "text")) {
      values[key] = spec.def;
      continue;
    }
    switch (spec.kind) {
      case "bool":
        values[key] = v === "true";
        break;
      case "int":
      case "port":
        values[key] = /^\d+$/.test(v) ? Number(v) : spec.def;
        break;
      case "enum":
        // Versions before 1.14 store these as numbers.
        values[key] = /^\d$/.test(v) ? (spec.values && spec.values[Number(v)]) || spec.def : v;
        break;
      default:
        values[key] = raw;
    }
  }
  return values;
}

/** @param {Server} s */
function serverPort(s) {
  const port = readProperties(s)["server-port"];
  return typeof port === "number" && port >= 1 && port <= 65535 ? port : 25565;
}

/**
 * Rewrites only the lines of the given keys; comments, unknown keys and their
 * order stay as they are, and keys the file lacks go at its end.
 * @param {string} text @param {Record<string, string>} changes
 */
function applyPropertyChanges(text, changes) {
  const { lines, entries } = parseProperties(text);
  const eol = text.includes("\r\n") ? "\r\n" : "\n";
  const endsWithEol = text === "" || /\n$/.test(text);
  if (endsWithEol) lines.pop();
  /** @type {(string | null)[]} */
  const out = [...lines];
  const done = new Set();
  for (const e of entries) {
    if (!(e.key in changes)) continue;
    if (done.has(e.key)) {
      for (let i = e.first; i <= e.last; i++) out[i] = null; // a later duplicate would override ours
      continue;
    }
    done.add(e.key);
    out[e.first] = `${e.key}=${escapeProperty(changes[e.key])}`;
    for (let i = e.first + 1; i <= e.last; i++) out[i] = null;
  }
  for (const [key, value] of Object.entries(changes)) if (!done.has(key)) out.push(`${key}=${escapeProperty(value)}`);
  const kept = /** @type {string[]} */ (out.filter((l) => l !== null));
  return kept.join(eol) + (endsWithEol || kept.length ? eol : "");
}

/** @param {Server} s @param {Record<string, any>} values */
function saveProperties(s, values) {
  const text = readPropertiesText(s);
  const { entries } = parseProperties(text);
  const current = readProperties(s);
  /** @type {Record<string, string>} */
  const changes = {};
  for (const [key, raw] of Object.entries(values)) {
    const spec = Object.prototype.hasOwnProperty.call(PROPERTIES, key) ? PROPERTIES[key] : null;
    if (!spec) throw new Error(`바꿀 수 없는 설정입니다: ${key}`);
    /** @type {string | number | boolean} */
    let next;
    let written;
    if (spec.kind === "port" || spec.kind === "int") {
      next = intArg(raw, spec.label, spec.min || 0, spec.max || 0);
      written = String(next);
    } else if (spec.kind === "bool") {
      if (typeof raw !== "boolean") throw new Error(`${spec.label} 값이 올바르지 않습니다.`);
      next = raw;
      written = String(raw);
    } else if (spec.kind === "enum") {
      if (typeof raw !== "string" || !spec.values || !spec.values.includes(raw)) throw new Error(`${spec.label} 값이 올바르지 않습니다.`);
      next = raw;
      const old = entries.filter((e) => e.key === key).pop();
      written = old && /^\s*\d\s*$/.test(old.value) ? String(spec.values.indexOf(raw)) : raw;
    } else {
      if (typeof raw !== "string" || raw.length > (spec.max || 0) || /[\u0000-\u001f\u007f]/.test(raw)) {
        throw new Error(`${spec.label}${josa(spec.label, "은", "는")} 한 줄로 ${spec.max}자까지 쓸 수 있습니다.`);
      }
      next = raw;
      written = raw;
    }
    if (entries.some((e) => e.key === key) && current[key] === next) continue;
    changes[key] = written;
  }
  if (Object.keys(changes).length === 0) return current;
  try {
    writeAtomic(propertiesFile(s), Buffer.from(applyPropertyChanges(text, changes), "latin1"));
  } catch (err) {
    throw new Error(`server.properties를 저장하지 못했습니다: ${describeFsError(err)}`);
  }
  return readProperties(s);
}

// ---------------------------------------------------------------------------
// EULA

/** @param {Server} s */
function eulaAccepted(s) {
  try {
    return /^\s*eula\s*=\s*true\s*$/im.test(fs.readFileSync(path.join(s.folder, "eula.txt"), "latin1"));
  } catch {
    return false;
  }
}

/** @param {Server} s */
function acceptEula(s) {
  const text = `#By changing the setting below to TRUE you are indicating your agreement to our EULA (${EULA_URL}).\n#Accepted in Wrenbarrow ${new Date().toISOString()}\neula=true\n`;
  try {
    writeAtomic(path.join(s.folder, "eula.txt"), text);
  } catch (err) {
    throw new Error(`eula.txt를 쓰지 못했습니다: ${describeFsError(err)}`);
  }
}

// ---------------------------------------------------------------------------
// Server processes

/** @param {Server} s */
function jarOf(s) {
  const named = path.join(s.folder, s.jar || "server.jar");
  if (isFile(named)) return named;
  // Servers set up by hand may name their jar differently; take the only one there is.
  let jars = [];
  try {
    jars = fs.readdirSync(s.folder).filter((n) => /\.jar$/i.test(n) && isFile(path.join(s.folder, n)));
  } catch {
    throw new Error(`서버 폴더가 없습니다: ${s.folder}`);
  }
  if (jars.length === 1) return path.join(s.folder, jars[0]);
  throw new Error(jars.length ? `서버 폴더에 jar 파일이 여러 개 있어 고를 수 없습니다: ${s.folder}` : `서버 프로그램(server.jar)이 없습니다: ${s.folder}`);
}

/** @param {Server} s */
function startServer(s) {
  const rt = runtimeOf(s.id);
  if (rt.proc) throw new Error("서버가 이미 실행 중입니다.");
  if (rt.busy) throw new Error(`지금은 ${rt.busy} 중이라 시작할 수 없습니다.`);
  if (!eulaAccepted(s)) throw new Error("먼저 마인크래프트 최종 사용자 사용권 계약(EULA)에 동의해야 합니다.");
  const jar = jarOf(s);
  const java = resolveJava(s);
  const args = [
    `-Xms${Math.min(1024, s.memoryMb)}M`,
    `-Xmx${s.memoryMb}M`,
    "-Dfile.encoding=UTF-8",
    "-Dstdout.encoding=UTF-8",
    "-Dstderr.encoding=UTF-8",
    "-jar",
    path.basename(jar),
    "nogui",
  ];
  const proc = childProcess.spawn(java, args, { cwd: s.folder, windowsHide: true, stdio: ["pipe", "pipe", "pipe"] });
  rt.proc = proc;
  rt.status = "starting";
  rt.startedAt = Date.now();
  rt.lastError = "";
  rt.stopRequested = false;
  appendLog(s, `[Wrenbarrow] ${java} ${args.join(" ")}`);
  let bindFailed = false;
  /** @param {string} line */
  const onLine = (line) => {
    appendLog(s, line);
    if (rt.status === "starting" && /\bDone \(\d+[.,]\d+s\)!/.test(line)) rt.status = "running";
    if (/FAILED TO BIND TO PORT/i.test(line)) bindFailed = true;
    if (/UnsupportedClassVersionError/.test(line)) rt.lastError = "이 서버 프로그램에는 더 새로운 Java가 필요합니다. '설정·버전'에서 Java를 확인하세요.";
  };
  for (const stream of [proc.stdout, proc.stderr]) if (stream) splitLines(stream, onLine);
  if (proc.stdin) proc.stdin.on("error", () => {});
  rt.exited = new Promise((resolve) => {
    let done = false;
    /** @param {number | null} code @param {string | null} signal @param {Error} [err] */
    const finish = (code, signal, err) => {
      if (done) return;
      done = true;
      rt.proc = null;
      rt.status = "stopped";
      rt.startedAt = null;
      if (err) rt.lastError = `Java를 실행하지 못했습니다: ${describeFsError(err)}`;
      else if (bindFailed) rt.lastError = `다른 프로그램이 포트 ${serverPort(s)}번을 쓰고 있어 서버가 열리지 않았습니다.`;
      else if (!rt.stopRequested && code !== 0) rt.lastError ||= `서버가 예기치 않게 종료되었습니다(종료 코드 ${code ?? signal}). 콘솔 기록을 확인하세요.`;
      appendLog(s, `[Wrenbarrow] 서버가 종료되었습니다(종료 코드 ${code ?? signal ?? "-"}).`);
      releaseNetwork(s).catch(() => {});
      resolve();
    };
    proc.once("error", (err) => finish(null, null, err));
    proc.once("close", (code, signal) => finish(code, signal));
  });
}

/** @param {import("node:stream").Readable} stream @param {(line: string) => void} onLine */
function splitLines(stream, onLine) {
  const decoder = new StringDecoder("utf8");
  let pending = "";
  const flush = (/** @type {string} */ text, /** @type {boolean} */ end) => {
    pending += text;
    const parts = pending.split("\n");
    pending = end ? "" : /** @type {string} */ (parts.pop());
    for (const p of parts) {
      const line = p.replace(/\r$/, "").replace(/\x1b\[[0-9;?]*[A-Za-z]/g, "");
      if (line !== "" || !end) onLine(line);
    }
  };
  stream.on("data", (chunk) => flush(decoder.write(chunk), false));
  stream.on("end", () => flush(decoder.end(), true));
}

/** @param {Promise<void>} p @param {number} ms */
function within(p, ms) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), ms);
    p.then(() => {
      clearTimeout(timer);
      resolve(true);
    });
  });
}

/** Sends the game's own stop command; kills only when it does not end in time. */
/** @param {Server} s */
async function stopServer(s) {
  const rt = runtimeOf(s.id);
  const proc = rt.proc;
  if (!proc || !rt.exited) return false;
  rt.stopRequested = true;
  rt.status = "stopping";
  try {
    proc.stdin?.write("stop\n");
  } catch {}
  if (!(await within(rt.exited, limits.stopWaitMs))) {
    appendLog(s, `[Wrenbarrow] ${Math.round(limits.stopWaitMs / 1000)}초 안에 멈추지 않아 강제로 종료합니다.`);
    proc.kill();
    await within(rt.exited, limits.killWaitMs);
  }
  return true;
}

/** @param {Server} s @param {unknown} text */
function sendCommand(s, text) {
  const rt = runtimeOf(s.id);
  const line = textArg(text, "명령어", 1000).replace(/^\//, "");
  if (!rt.proc || !rt.proc.stdin) throw new Error("서버가 실행 중이 아닙니다.");
  appendLog(s, `> ${line}`);
  rt.proc.stdin.write(line + "\n");
}

/** Waits for a console line that matches, up to ms. */
/** @param {Server} s @param {RegExp} pattern @param {number} ms */
function waitForLine(s, pattern, ms) {
  const rt = runtimeOf(s.id);
  return new Promise((resolve) => {
    /** @param {string} line */
    const waiter = (line) => {
      if (!pattern.test(line)) return;
      cleanup();
      resolve(true);
    };
    const timer = setTimeout(() => {
      cleanup();
      resolve(false);
    }, ms);
    const cleanup = () => {
      clearTimeout(timer);
      rt.lineWaiters.delete(waiter);
    };
    rt.lineWaiters.add(waiter);
  });
}

// ---------------------------------------------------------------------------
// Backups

const BACKUP_NAME = /^(before-restore-)?\d{8}-\d{6}(-\d+)?$/;

/** @param {Server} s */
function backupDirOf(s) {
  return path.join(backupsRoot(), `${path.basename(s.folder)}-${s.id.slice(0, 8)}`);
}

/** @param {string} dir @returns {Promise<{ bytes: number, files: number }>} */
async function measure(dir) {
  let bytes = 0;
  let files = 0;
  for (const e of await fsp.readdir(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) {
      const sub = await measure(p);
      bytes += sub.bytes;
      files += sub.files;
    } else if (e.isFile()) {
      bytes += (await fsp.stat(p)).size;
      files++;
    }
  }
  return { bytes, files };
}

/** @param {string} dir @param {string} prefix */
function freeName(dir, prefix) {
  let name = prefix;
  for (let n = 2; fs.existsSync(path.join(dir, name)) || fs.existsSync(path.join(dir, name + ".partial")); n++) name = `${prefix}-${n}`;
  return name;
}

/** @param {string} src @param {string} dest */
async function copyTree(src, dest) {
  await fsp.cp(src, dest, { recursive: true, errorOnExist: true, force: false, preserveTimestamps: true });
}

/** @param {Server} s @param {string} [prefix] */
async function backupServer(s, prefix = "") {
  const rt = runtimeOf(s.id);
  if (rt.busy) throw new Error(`지금은 ${rt.busy} 중입니다. 끝난 뒤 다시 시도하세요.`);
  if (!fs.existsSync(s.folder)) throw new Error(`서버 폴더가 없습니다: ${s.folder}`);
  const dir = backupDirOf(s);
  rt.busy = "백업";
  const live = rt.proc && rt.status === "running";
  try {
    await fsp.mkdir(dir, { recursive: true });
    const name = freeName(dir, prefix + stamp());
    const partial = path.join(dir, name + ".partial");
    if (live) {
      // A running server keeps writing its world; pause saving so the copy is consistent.
      const saved = waitForLine(s, /Saved the game|Saved the world/i, limits.saveWaitMs);
      sendRaw(s, "save-off");
      sendRaw(s, "save-all flush");
      await saved;
    }
    try {
      await copyTree(s.folder, partial);
      await fsp.rename(partial, path.join(dir, name));
    } catch (err) {
      await fsp.rm(partial, { recursive: true, force: true }).catch(() => {});
      throw new Error(`백업하지 못했습니다: ${describeFsError(err)}`);
    } finally {
      if (live) sendRaw(s, "save-on");
    }
    const size = await measure(path.join(dir, name));
    await fsp.writeFile(path.join(dir, name + ".json"), JSON.stringify({ server: s.name, gameVersion: s.gameVersion, createdAt: new Date().toISOString(), ...size }));
    appendLog(s, `[Wrenbarrow] 백업을 만들었습니다: ${path.join(dir, name)}`);
    return name;
  } finally {
    rt.busy = "";
  }
}

/** @param {Server} s @param {string} line */
function sendRaw(s, line) {
  const rt = runtimeOf(s.id);
  try {
    rt.proc?.stdin?.write(line + "\n");
  } catch {}
}

/** @param {Server} s */
async function listBackups(s) {
  const dir = backupDirOf(s);
  let names;
  try {
    names = await fsp.readdir(dir);
  } catch {
    return [];
  }
  const list = [];
  for (const name of names) {
    if (!BACKUP_NAME.test(name)) continue;
    const full = path.join(dir, name);
    let st;
    try {
      st = await fsp.stat(full);
    } catch {
      continue;
    }
    if (!st.isDirectory()) continue;
    let meta = {};
    try {
      meta = JSON.parse(await fsp.readFile(full + ".json", "utf8"));
    } catch {}
    const m = /** @type {any} */ (meta);
    list.push({
      name,
      path: full,
      createdAt: typeof m.createdAt === "string" ? m.createdAt : st.mtime.toISOString(),
      bytes: typeof m.bytes === "number" ? m.bytes : null,
      beforeRestore: name.startsWith("before-restore-"),
    });
  }
  list.sort((a, b) => (a.createdAt < b.createdAt ? 1 : -1));
  return list;
}

/** @param {Server} s @param {unknown} name */
function backupArg(s, name) {
  if (typeof name !== "string" || !BACKUP_NAME.test(name)) throw new Error("잘못된 백업 이름입니다.");
  const full = path.join(backupDirOf(s), name);
  try {
    if (!fs.statSync(full).isDirectory()) throw new Error();
  } catch {
    throw new Error(`백업을 찾을 수 없습니다: ${name}`);
  }
  return full;
}

/** @param {Server} s @param {unknown} name */
async function restoreBackup(s, name) {
  const rt = runtimeOf(s.id);
  if (rt.proc) throw new Error("서버가 실행 중일 때는 되살릴 수 없습니다. 먼저 서버를 멈추세요.");
  if (rt.busy) throw new Error(`지금은 ${rt.busy} 중입니다. 끝난 뒤 다시 시도하세요.`);
  const source = backupArg(s, name);
  const dir = backupDirOf(s);
  rt.busy = "되살리기";
  try {
    // The current state goes aside first, so a restore can itself be undone.
    const aside = path.join(dir, freeName(dir, "before-restore-" + stamp()));
    let hadFolder = fs.existsSync(s.folder);
    if (hadFolder) {
      try {
        await fsp.rename(s.folder, aside);
      } catch (err) {
        if (/** @type {any} */ (err).code !== "EXDEV") {
          throw new Error(`지금 서버 폴더를 옮겨 두지 못해 되살리지 않았습니다. 폴더를 연 프로그램(탐색기 등)을 닫고 다시 시도하세요. (${describeFsError(err)})`);
        }
        await copyTree(s.folder, aside);
        await fsp.rm(s.folder, { recursive: true, force: true });
      }
      const size = await measure(aside);
      await fsp.writeFile(aside + ".json", JSON.stringify({ server: s.name, gameVersion: s.gameVersion, createdAt: new Date().toISOString(), ...size }));
    }
    try {
      await copyTree(source, s.folder);
    } catch (err) {
      await fsp.rm(s.folder, { recursive: true, force: true }).catch(() => {});
      if (hadFolder) await fsp.rename(aside, s.folder).catch(() => {});
      throw new Error(`되살리지 못해 원래 상태로 돌려 두었습니다: ${describeFsError(err)}`);
    }
    appendLog(s, `[Wrenbarrow] ${name} 백업으로 되살렸습니다. 되살리기 전 상태: ${hadFolder ? aside : "(없음)"}`);
    return { aside: hadFolder ? path.basename(aside) : null };
  } finally {
    rt.busy = "";
  }
}

// ---------------------------------------------------------------------------
// Network: port mapping, firewall, address

const FIREWALL_CODES = {
  2: "방화벽 도우미가 Java 경로나 포트를 받아들이지 않았습니다.",
  3: "관리자 승인이 취소되어 방화벽 규칙을 바꾸지 않았습니다.",
  4: "관리자 권한으로 실행한 방화벽 설정이 실패했습니다.",
  5: "관리자 승인을 기다리다 시간이 지났습니다.",
  6: "Windows 방화벽 규칙을 설정하지 못했습니다.",
};

/**
 * Runs a program hidden, without a shell, and gives its exit code and output.
 * @param {string} file @param {string[]} args @param {number} ms @param {BufferEncoding} encoding
 * @returns {Promise<{ code: number | null, stdout: string, stderr: string, timedOut: boolean }>}
 */
function runHidden(file, args, ms, encoding) {
  return new Promise((resolve, reject) => {
    const proc = childProcess.spawn(file, args, { windowsHide: true, shell: false, stdio: ["ignore", "pipe", "pipe"] });
    /** @type {Buffer[]} */ const out = [];
    /** @type {Buffer[]} */ const err = [];
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      proc.kill();
    }, ms);
    proc.stdout?.on("data", (c) => out.push(c));
    proc.stderr?.on("data", (c) => err.push(c));
    proc.once("error", (e) => {
      clearTimeout(timer);
      reject(e);
    });
    proc.once("close", (code) => {
      clearTimeout(timer);
      const text = (/** @type {Buffer[]} */ b) => Buffer.concat(b).toString(encoding).replace(/^\uFEFF/, "").trim();
      resolve({ code, stdout: text(out), stderr: text(err), timedOut });
    });
  });
}

/** @param {"add" | "remove"} mode @param {number} port @param {string} java */
async function runFirewall(mode, port, java) {
  let r;
  try {
    r = await runHidden(path.join(__dirname, "firewall.exe"), [mode, String(port), java], limits.firewallMs, "utf8");
  } catch (err) {
    throw new Error(`방화벽 도우미(firewall.exe)를 실행하지 못했습니다: ${describeFsError(err)}`);
  }
  if (r.timedOut) throw new Error(`방화벽 설정이 ${Math.round(limits.firewallMs / 1000)}초 안에 끝나지 않아 멈췄습니다.`);
  if (r.code === 0) return;
  throw new Error(FIREWALL_CODES[/** @type {2 | 3 | 4 | 5 | 6} */ (r.code)] || `방화벽 도우미가 알 수 없는 코드 ${r.code}로 끝났습니다.`);
}

const HELPER_CODES = /** @type {Record<string, string>} */ ({
  args: "Windows UPnP 도우미에 잘못된 값이 전달되었습니다.",
  failed: "공유기가 포트 설정을 받아들이지 않았습니다.",
  nocom: "Windows UPnP 기능을 쓸 수 없습니다.",
  nonat: "공유기가 UPnP에 답하지 않습니다.",
  taken: "다른 프로그램이 이 포트를 이미 쓰고 있습니다.",
  notours: "다른 프로그램이 만든 포트 설정이라 건드리지 않았습니다.",
});

/** @param {"probe" | "add" | "remove"} mode @param {number} port @param {string} ownerTag @param {string} localIPv4 */
async function runUpnpHelper(mode, port, ownerTag, localIPv4) {
  let r;
  try {
    r = await runHidden("cscript.exe", ["//Nologo", "//U", "//E:JScript", path.join(__dirname, "upnp-helper.js"), mode, String(port), ownerTag, localIPv4], limits.helperMs, "utf16le");
  } catch (err) {
    throw new Error(`Windows UPnP 도우미를 실행하지 못했습니다: ${describeFsError(err)}`);
  }
  if (r.timedOut) throw new Error("Windows UPnP 도우미가 답하지 않습니다.");
  if (r.code !== 0 || r.stderr) {
    const code = r.stderr.split(/\s+/)[0] || String(r.code);
    throw new Error(HELPER_CODES[code.toLowerCase()] || `Windows UPnP 도우미가 실패했습니다(${code}).`);
  }
  return r.stdout;
}

/** @param {Server} s */
function ownerTagOf(s) {
  return `Wrenbarrow ${s.id}`;
}

/** @param {string | null} address */
function addressNote(address) {
  if (!address) return "";
  try {
    const c = network.classifyAddress(address);
    if (c.public) return "";
    if (c.range === "cgnat") return "인터넷 회사가 주소를 여럿이 나눠 쓰게 하고 있어(CGNAT) 이 주소로는 밖에서 들어올 수 없습니다. 인터넷 회사에 공인 IP를 요청하거나 호스팅 업체를 쓰세요.";
    if (c.range === "private") return "공유기 바깥에 공유기가 하나 더 있습니다(이중 NAT). 바깥 공유기에서도 포트를 열어야 합니다.";
    return `공인 주소가 아닙니다(${c.range}). 밖에서 이 주소로 들어올 수 없습니다.`;
  } catch {
    return "";
  }
}

/** @param {Server} s @param {Record<string, any>} v */
async function openPort(s, v) {
  if (v.approved !== true) throw new Error("포트를 열려면 먼저 동의해 주세요.");
  const rt = runtimeOf(s.id);
  if (!rt.proc) throw new Error("서버를 먼저 시작하세요. 서버가 멈추면 열었던 포트도 닫힙니다.");
  if (rt.busy) throw new Error(`지금은 ${rt.busy} 중입니다.`);
  rt.busy = "포트 열기";
  try {
    await releaseNetwork(s);
    const net = rt.net;
    const port = serverPort(s);
    /** @param {string} name @param {boolean} ok @param {string} [message] @param {boolean} [skipped] */
    const note = (name, ok, message = "", skipped = false) => net.methods.push({ name, ok, message, skipped });

    if (s.firewall !== (v.firewall === true)) {
      s.firewall = v.firewall === true;
      saveSettings();
    }
    if (s.firewall) {
      try {
        await runFirewall("add", port, resolveJava(s));
        net.firewall = "허용 규칙이 있습니다.";
        note("Windows 방화벽", true);
      } catch (err) {
        net.firewall = errorText(err);
        note("Windows 방화벽", false, errorText(err));
      }
    }

    /** @type {Route[]} */
    let routes = [];
    try {
      routes = await network.defaultRoutes();
    } catch (err) {
      note("기본 경로", false, errorText(err));
    }
    const route = routes[0];
    if (route) {
      const ownerTag = ownerTagOf(s);
      try {
        const mapper = network.createPortMapper({ gateway: route.gateway, internalPort: port });
        const m = await mapper.start();
        mapper.on("lost", (err) => {
          net.open = false;
          net.methods.push({ name: "PCP / NAT-PMP", ok: false, message: `갱신 실패: ${errorText(err)}` });
          appendLog(s, `[Wrenbarrow] 포트 연결이 끊겼습니다: ${errorText(err)}`);
        });
        net.mapper = mapper;
        Object.assign(net, { open: true, method: m.method === "pcp" ? "PCP" : "NAT-PMP", externalAddress: m.externalAddress, externalPort: m.externalPort });
        note("PCP / NAT-PMP", true, m.method === "pcp" ? "PCP" : "NAT-PMP");
      } catch (err) {
        note("PCP / NAT-PMP", false, errorText(err));
      }
      if (!net.open) {
        try {
          const device = await igd.discover({ gateway: route.gateway, timeoutMs: 3000 });
          if (!device) throw new Error("공유기가 UPnP 요청에 답하지 않았습니다.");
          const lease = igd.createLease(device, { externalPort: port, internalPort: port, internalClient: route.interface, ownerTag });
          await lease.start();
          net.lease = lease;
          lease.on("lost", (err) => {
            net.open = false;
            net.methods.push({ name: "UPnP-IGD", ok: false, message: `갱신 실패: ${errorText(err)}` });
            appendLog(s, `[Wrenbarrow] 포트 연결이 끊겼습니다: ${errorText(err)}`);
          });
          let external = null;
          try {
            external = await igd.externalAddress(device);
          } catch {}
          Object.assign(net, { open: true, method: "UPnP-IGD", externalAddress: external, externalPort: port });
          note("UPnP-IGD", true);
        } catch (err) {
          note("UPnP-IGD", false, errorText(err));
        }
      }
      if (!net.open) {
        try {
          const answer = await runUpnpHelper("add", port, ownerTag, route.interface);
          net.helper = { port, ownerTag, localIPv4: route.interface };
          const ip = /\b\d{1,3}(\.\d{1,3}){3}\b/.exec(answer);
          Object.assign(net, { open: true, method: "Windows UPnP 도우미", externalAddress: ip ? ip[0] : null, externalPort: port });
          note("Windows UPnP 도우미", true);
        } catch (err) {
          note("Windows UPnP 도우미", false, errorText(err));
        }
      }
    } else if (routes.length === 0 && !net.methods.some((m) => m.name === "기본 경로")) {
      note("기본 경로", false, "기본 게이트웨이를 찾지 못했습니다. 네트워크 연결을 확인하세요.");
    }

    try {
      const six = await network.checkIpv6(port, { timeoutMs: 3000 });
      net.ipv6 = six.address;
      net.ipv6Reachable = six.reachable;
      note("IPv6 직접 연결", six.reachable, six.address ? (six.reachable ? six.address : "공인 IPv6 주소로 서버에 닿지 않습니다.") : "이 PC에는 공인 IPv6 주소가 없습니다.", !six.address);
      if (!net.open && six.reachable) Object.assign(net, { open: true, method: "IPv6 직접 연결" });
    } catch (err) {
      note("IPv6 직접 연결", false, errorText(err));
    }
    if (rt.net !== net || !rt.proc) {
      // The server stopped or the port was closed meanwhile; what we just mapped would outlive it.
      await dropMappings(s, net);
      throw new Error("포트를 여는 동안 서버가 멈추거나 포트가 닫혀, 방금 연 포트를 다시 닫았습니다.");
    }
    net.addressNote = addressNote(net.externalAddress);
    net.checkedAt = new Date().toISOString();
    return publicNet(s);
  } finally {
    rt.busy = "";
  }
}

/** Removes every mapping this server holds; used on stop, on quit and before re-opening. */
/** @param {Server} s */
async function releaseNetwork(s) {
  const rt = runtimes.get(s.id);
  if (!rt) return;
  const net = rt.net;
  const keep = { domainCheck: net.domainCheck, firewall: net.firewall };
  rt.net = Object.assign(emptyNet(), keep);
  await dropMappings(s, net);
}

/** @param {Server} s @param {NetState} net */
async function dropMappings(s, net) {
  const { mapper, lease, helper } = net;
  Object.assign(net, { mapper: null, lease: null, helper: null, open: false });
  const jobs = [];
  if (mapper) jobs.push(mapper.stop());
  if (lease) jobs.push(lease.stop());
  if (helper) jobs.push(runUpnpHelper("remove", helper.port, helper.ownerTag, helper.localIPv4));
  const results = await Promise.allSettled(jobs);
  for (const r of results) if (r.status === "rejected") appendLog(s, `[Wrenbarrow] 포트 설정을 지우지 못했습니다: ${errorText(r.reason)}`);
}

/** @param {Server} s */
function shareAddress(s) {
  const net = runtimeOf(s.id).net;
  const port = serverPort(s);
  if (s.domainLabel) {
    const name = domain.fullName(s.domainLabel);
    return port === 25565 || (net.domainCheck && net.domainCheck.matches.srv) ? name : `${name}:${port}`;
  }
  if (net.open && net.externalAddress && !net.addressNote) return net.externalPort && net.externalPort !== 25565 ? `${net.externalAddress}:${net.externalPort}` : net.externalAddress;
  if (net.ipv6Reachable && net.ipv6) return port === 25565 ? net.ipv6 : `[${net.ipv6}]:${port}`;
  return "";
}

/** @param {Server} s */
function publicNet(s) {
  const rt = runtimeOf(s.id);
  const n = rt.net;
  return {
    open: n.open,
    method: n.method,
    methods: n.methods,
    externalAddress: n.externalAddress,
    externalPort: n.externalPort,
    addressNote: n.addressNote,
    ipv6: n.ipv6,
    ipv6Reachable: n.ipv6Reachable,
    firewallOptIn: s.firewall,
    firewall: n.firewall,
    shareAddress: shareAddress(s),
    domain: {
      zone: domain.ZONE,
      label: s.domainLabel,
      fullName: s.domainLabel ? domain.fullName(s.domainLabel) : "",
      hasToken: domainTokens.has(s.id),
      check: n.domainCheck,
      error: n.domainError,
    },
    checkedAt: n.checkedAt,
  };
}

/** @param {unknown} err */
function errorText(err) {
  return err instanceof Error ? err.message : asText(err);
}

// ---------------------------------------------------------------------------
// Creating servers

/** @param {string} name */
function folderNameFor(name) {
  let base = name.normalize("NFC").replace(/[<>:"/\\|?*\u0000-\u001f]/g, "").replace(/[. ]+$/, "").trim().slice(0, 60);
  if (!base || /^(con|prn|aux|nul|com\d|lpt\d)(\..*)?$/i.test(base) || /^\.+$/.test(base)) base = "server";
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
    if (candidate === backupsRoot()) continue;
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
    settings.servers.push(s);
    settings.selectedId = s.id;
    try {
      saveSettings();
    } catch (err) {
      settings.servers.pop();
      throw err;
    }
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

/** Replaces the jar by another game version, keeping a backup of the folder first. */
/** @param {Server} s @param {Record<string, any>} v */
async function changeVersion(s, v) {
  const rt = runtimeOf(s.id);
  if (rt.proc) throw new Error("서버가 실행 중일 때는 버전을 바꿀 수 없습니다. 먼저 서버를 멈추세요.");
  const software = v.software ?? s.software;
  if (software !== "vanilla" && software !== "paper") throw new Error("서버 종류를 골라 주세요.");
  const gameVersion = gameVersionArg(v.gameVersion);
  const backup = await backupServer(s);
  rt.busy = "버전 바꾸기";
  let staging = "";
  try {
    staging = fs.mkdtempSync(path.join(s.folder, ".wrenbarrow-"));
    const result = await fetchServerJar(software, gameVersion, staging, () => {});
    const jar = path.join(s.folder, "server.jar");
    fs.renameSync(path.join(staging, "server.jar"), jar);
    Object.assign(s, { software, gameVersion, build: result.build, jar: "server.jar" });
    saveSettings();
    appendLog(s, `[Wrenbarrow] 버전을 바꿨습니다: ${SOFTWARE[/** @type {"vanilla" | "paper"} */ (software)]} ${gameVersion}. 바꾸기 전 백업: ${backup}`);
    if (result.note) appendLog(s, `[Wrenbarrow] ${result.note}`);
    return { backup, note: result.note };
  } finally {
    if (staging) fs.rmSync(staging, { recursive: true, force: true });
    rt.busy = "";
  }
}

// ---------------------------------------------------------------------------
// Files page

const MAX_TEXT_FILE = 1024 * 1024;

/** @param {Server} s @param {unknown} rel */
async function listFiles(s, rel) {
  const dir = insideServer(s, rel);
  let entries;
  try {
    entries = await fsp.readdir(dir, { withFileTypes: true });
  } catch (err) {
    throw new Error(`폴더를 열지 못했습니다: ${describeFsError(err)}`);
  }
  const list = [];
  for (const e of entries) {
    let st = null;
    try {
      st = await fsp.lstat(path.join(dir, e.name));
    } catch {}
    list.push({ name: e.name, dir: e.isDirectory(), link: e.isSymbolicLink(), size: st ? st.size : 0, modified: st ? st.mtime.toISOString() : "" });
  }
  list.sort((a, b) => (a.dir !== b.dir ? (a.dir ? -1 : 1) : a.name.localeCompare(b.name)));
  return { path: path.relative(s.folder, dir).split(path.sep).filter(Boolean).join("/"), entries: list };
}

/** @param {Server} s @param {unknown} rel */
async function readTextFile(s, rel) {
  const file = insideServer(s, rel);
  let st;
  try {
    st = await fsp.stat(file);
  } catch (err) {
    throw new Error(`파일을 열지 못했습니다: ${describeFsError(err)}`);
  }
  if (!st.isFile()) throw new Error("파일이 아닙니다.");
  if (st.size > MAX_TEXT_FILE) throw new Error("1MB보다 큰 파일은 여기서 열 수 없습니다. '탐색기에서 열기'를 쓰세요.");
  const data = await fsp.readFile(file);
  if (data.includes(0)) throw new Error("글자로 된 파일이 아니어서 여기서 열 수 없습니다.");
  let text;
  try {
    // Bytes that are not UTF-8 would come back from the editor as U+FFFD and be lost on save.
    text = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(data);
  } catch {
    throw new Error("UTF-8로 저장된 파일이 아니어서 여기서 열면 글자가 깨집니다. '탐색기에서 열기'를 쓰세요.");
  }
  return { text, modified: st.mtime.toISOString() };
}

/** @param {Server} s @param {unknown} rel @param {unknown} text */
async function writeTextFile(s, rel, text) {
  const file = insideServer(s, rel);
  if (typeof text !== "string" || Buffer.byteLength(text) > MAX_TEXT_FILE) throw new Error("저장할 내용이 너무 큽니다.");
  try {
    if (!fs.statSync(file).isFile()) throw new Error("파일이 아닙니다.");
  } catch (err) {
    throw new Error(`파일을 찾을 수 없습니다: ${describeFsError(err)}`);
  }
  try {
    writeAtomic(file, text);
  } catch (err) {
    throw new Error(`파일을 저장하지 못했습니다: ${describeFsError(err)}`);
  }
  return true;
}

// ---------------------------------------------------------------------------
// State for the window

/** @param {Server} s */
function publicServer(s) {
  const rt = runtimeOf(s.id);
  let java = "";
  let javaError = "";
  try {
    java = resolveJava(s);
  } catch (err) {
    javaError = errorText(err);
  }
  let port = 25565;
  try {
    port = serverPort(s);
  } catch {}
  return {
    id: s.id,
    name: s.name,
    folder: s.folder,
    folderExists: fs.existsSync(s.folder),
    software: s.software,
    softwareName: SOFTWARE[/** @type {keyof typeof SOFTWARE} */ (s.software)] || s.software,
    gameVersion: s.gameVersion,
    build: s.build,
    memoryMb: s.memoryMb,
    javaPath: s.javaPath,
    java,
    javaError,
    port,
    eulaAccepted: eulaAccepted(s),
    status: rt.status,
    busy: rt.busy,
    startedAt: rt.startedAt,
    lastError: rt.lastError,
    portOpen: rt.net.open,
    shareAddress: shareAddress(s),
  };
}

function publicState() {
  return {
    version: VERSION,
    documents: documentsRoot(),
    backups: backupsRoot(),
    javaRoot: path.join(dataRoot(), "java"),
    javaInstalled: JAVA_MAJORS.filter((m) => isFile(bundledJava(m))),
    notice: settingsStatus.notice,
    selectedId: settings.selectedId,
    hostingUrl: settings.hostingUrl,
    eulaUrl: EULA_URL,
    installs: [...installs.values()],
    properties: Object.fromEntries(Object.entries(PROPERTIES).map(([k, p]) => [k, { kind: p.kind, label: p.label, min: p.min, max: p.max, values: p.values }])),
    servers: settings.servers.map(publicServer),
  };
}

// ---------------------------------------------------------------------------
// Actions from the window

/** @type {Record<string, (value: any) => unknown>} */
const actions = {
  state: () => publicState(),
  startupReady: () => {
    report("READY", VERSION);
    return true;
  },
  select: (v) => {
    const s = serverArg(v);
    settings.selectedId = s.id;
    saveSettings();
    return true;
  },
  versions: (v) => listVersions(objectArg(v).software),
  createServer: (v) => createServer(objectArg(v)),
  updateServer: (v) => {
    const s = serverArg(v);
    const changes = {};
    if (v.name !== undefined) Object.assign(changes, { name: textArg(v.name, "서버 이름", 40) });
    if (v.memoryMb !== undefined) Object.assign(changes, { memoryMb: memoryArg(v.memoryMb) });
    if (v.javaPath !== undefined) {
      if (typeof v.javaPath !== "string") throw new Error("Java 경로가 올바르지 않습니다.");
      if (v.javaPath !== "") checkJavaProgram(v.javaPath);
      Object.assign(changes, { javaPath: v.javaPath });
    }
    Object.assign(s, changes);
    saveSettings();
    return publicServer(s);
  },
  removeServer: (v) => {
    const s = serverArg(v);
    if (isRunning(s)) throw new Error("실행 중인 서버는 목록에서 뺄 수 없습니다. 먼저 서버를 멈추세요.");
    settings.servers = settings.servers.filter((x) => x !== s);
    if (settings.selectedId === s.id) settings.selectedId = settings.servers[0]?.id ?? null;
    saveSettings();
    runtimes.delete(s.id);
    domainTokens.delete(s.id);
    return { folder: s.folder };
  },
  acceptEula: (v) => {
    acceptEula(serverArg(v));
    return true;
  },
  start: (v) => {
    startServer(serverArg(v));
    return true;
  },
  stop: (v) => stopServer(serverArg(v)),
  command: (v) => {
    sendCommand(serverArg(v), v.text);
    return true;
  },
  consoleLog: (v) => runtimeOf(serverArg(v).id).log.slice(),
  properties: (v) => readProperties(serverArg(v)),
  saveProperties: (v) => saveProperties(serverArg(v), objectArg(v.values)),
  changeVersion: (v) => changeVersion(serverArg(v), v),
  listFiles: (v) => listFiles(serverArg(v), v.path),
  readFile: (v) => readTextFile(serverArg(v), v.path),
  writeFile: (v) => writeTextFile(serverArg(v), v.path, v.text),
  openFolder: async (v) => {
    const s = serverArg(v);
    const dir = insideServer(s, v.path);
    // openPath runs a file with its default program; only folders are opened here.
    let isDir = false;
    try {
      isDir = fs.statSync(dir).isDirectory();
    } catch {}
    if (!isDir) throw new Error("폴더가 아닙니다.");
    const err = await shell.openPath(dir);
    if (err) throw new Error(`폴더를 열지 못했습니다: ${err}`);
    return true;
  },
  backups: (v) => listBackups(serverArg(v)),
  backup: (v) => backupServer(serverArg(v)),
  restore: (v) => restoreBackup(serverArg(v), v.name),
  deleteBackup: async (v) => {
    const s = serverArg(v);
    const full = backupArg(s, v.name);
    await fsp.rm(full, { recursive: true, force: true });
    await fsp.rm(full + ".json", { force: true });
    return true;
  },
  openBackups: async (v) => {
    const s = serverArg(v);
    const dir = backupDirOf(s);
    await fsp.mkdir(dir, { recursive: true });
    const err = await shell.openPath(dir);
    if (err) throw new Error(`폴더를 열지 못했습니다: ${err}`);
    return true;
  },
  network: (v) => publicNet(serverArg(v)),
  openPort: (v) => openPort(serverArg(v), v),
  closePort: async (v) => {
    const s = serverArg(v);
    await releaseNetwork(s);
    if (v.firewall === true) {
      await runFirewall("remove", serverPort(s), resolveJava(s));
      runtimeOf(s.id).net.firewall = "허용 규칙을 지웠습니다.";
      s.firewall = false;
      saveSettings();
    }
    return publicNet(s);
  },
  setDomain: (v) => {
    const s = serverArg(v);
    const label = typeof v.label === "string" ? v.label.trim().toLowerCase() : null;
    if (label === null) throw new Error("서버 이름(주소)을 입력하세요.");
    if (label !== "") {
      const problem = domain.validateName(label);
      if (problem) throw new Error(problem);
    }
    if (label !== s.domainLabel) {
      domainTokens.delete(s.id);
      runtimeOf(s.id).net.domainCheck = null;
    }
    s.domainLabel = label;
    saveSettings();
    return publicNet(s);
  },
  checkDomain: async (v) => {
    const s = serverArg(v);
    if (!s.domainLabel) throw new Error("먼저 서버 주소 이름을 정하세요.");
    const net = runtimeOf(s.id).net;
    try {
      net.domainCheck = await domain.check(s.domainLabel, { ipv4: net.externalAddress, ipv6: net.ipv6, port: serverPort(s) });
      net.domainError = "";
    } catch (err) {
      net.domainError = errorText(err);
      throw err;
    }
    return publicNet(s);
  },
  updateDomain: async (v) => {
    const s = serverArg(v);
    if (!s.domainLabel) throw new Error("먼저 서버 주소 이름을 정하세요.");
    const given = typeof v.token === "string" ? v.token.trim() : "";
    if (given && (given.length > 256 || /\s/.test(given))) throw new Error("토큰 형식이 올바르지 않습니다.");
    const token = given || domainTokens.get(s.id);
    if (!token) throw new Error("주소 서비스 토큰을 입력하세요.");
    const net = runtimeOf(s.id).net;
    if (!net.externalAddress && !net.ipv6) throw new Error("먼저 '포트 열기'로 공인 주소를 알아내세요.");
    try {
      await domain.update(s.domainLabel, token, { ipv4: net.addressNote ? null : net.externalAddress, ipv6: net.ipv6Reachable ? net.ipv6 : null });
    } catch (err) {
      throw new Error(domain.redact(errorText(err), token));
    }
    domainTokens.set(s.id, token);
    return publicNet(s);
  },
  setHostingUrl: (v) => {
    const url = typeof objectArg(v).url === "string" ? v.url.trim() : "";
    if (url && !safeHttpsUrl(url)) throw new Error("https:// 로 시작하는 안전한 주소만 쓸 수 있습니다.");
    settings.hostingUrl = url;
    saveSettings();
    return true;
  },
  openExternal: async (v) => {
    const url = objectArg(v).url;
    if (typeof url !== "string" || !safeHttpsUrl(url)) throw new Error("https:// 로 시작하는 안전한 주소만 열 수 있습니다.");
    await shell.openExternal(url);
    return true;
  },
  pickJava: async () => {
    const options = { title: "Java 프로그램 고르기", properties: /** @type {"openFile"[]} */ (["openFile"]), filters: [{ name: "Java", extensions: ["exe"] }] };
    const r = mainWindow ? await dialog.showOpenDialog(mainWindow, options) : await dialog.showOpenDialog(options);
    return r.canceled || !r.filePaths[0] ? null : r.filePaths[0];
  },
};

/**
 * @param {Electron.IpcMainInvokeEvent} event @param {unknown} name @param {unknown} value
 */
async function handleAction(event, name, value) {
  // Only our own page may drive the app.
  if (!mainWindow || event.sender !== mainWindow.webContents) throw new Error("알 수 없는 화면의 요청입니다.");
  if (typeof name !== "string" || !Object.prototype.hasOwnProperty.call(actions, name)) throw new Error(`알 수 없는 요청입니다: ${asText(name)}`);
  return actions[name](value);
}

// ---------------------------------------------------------------------------
// Window, tray and life cycle

/** @type {Electron.BrowserWindow | null} */
let mainWindow = null;
/** @type {Electron.Tray | null} */
let tray = null;
let quitting = false;
let shutDown = false;
const INDEX_FILE = path.join(__dirname, "index.html");

function showWindow() {
  if (!mainWindow || mainWindow.isDestroyed()) return;
  if (mainWindow.webContents.isCrashed()) mainWindow.reload();
  if (mainWindow.isMinimized()) mainWindow.restore();
  mainWindow.show();
  mainWindow.focus();
}

/** @param {string} url */
function openOutside(url) {
  if (safeHttpsUrl(url)) shell.openExternal(url).catch(() => {});
}

function createWindow() {
  const win = new BrowserWindow({
    width: 1280,
    height: 800,
    minWidth: 980,
    minHeight: 620,
    show: false,
    title: "Wrenbarrow",
    backgroundColor: "#f3f5f7",
    autoHideMenuBar: true,
    webPreferences: {
      preload: path.join(__dirname, "preload.js"),
      contextIsolation: true,
      nodeIntegration: false,
      sandbox: true,
    },
  });
  mainWindow = win;
  const wc = win.webContents;
  wc.on("preload-error", (_event, _preloadPath, error) => startupFailure(error));
  wc.on("render-process-gone", (_event, details) => startupFailure("화면 프로세스 종료: " + details.reason));
  wc.on("did-fail-load", (_event, code, description, _url, isMainFrame) => {
    if (isMainFrame && code !== -3) startupFailure(description);
  });
  wc.setWindowOpenHandler(({ url }) => {
    openOutside(url);
    return { action: "deny" };
  });
  wc.on("will-navigate", (event, url) => {
    event.preventDefault();
    openOutside(url);
  });
  win.once("ready-to-show", () => win.show());
  win.on("close", (event) => {
    if (!quitting) {
      event.preventDefault();
      win.hide();
    }
  });
  win.on("closed", () => {
    if (mainWindow === win) mainWindow = null;
  });
  win.loadFile(INDEX_FILE).catch(startupFailure);
}

function createTray() {
  tray = new Tray(nativeImage.createFromPath(path.join(__dirname, "tray.png")));
  tray.setToolTip("Wrenbarrow");
  tray.setContextMenu(
    Menu.buildFromTemplate([
      { label: "Wrenbarrow 열기", click: showWindow },
      { type: "separator" },
      { label: "종료", click: () => app.quit() },
    ]),
  );
  tray.on("click", showWindow);
  if (process.platform === "win32") {
    const t = tray;
    app
      .getFileIcon(process.execPath, { size: "large" })
      .then((icon) => {
        if (!icon.isEmpty() && !t.isDestroyed()) t.setImage(icon);
      })
      .catch(() => {});
  }
}

async function shutdown() {
  const running = settings.servers.filter(isRunning);
  await Promise.allSettled(running.map((s) => stopServer(s)));
  await Promise.allSettled(settings.servers.map((s) => releaseNetwork(s)));
}

function setUp() {
  createWindow();
  createTray();
  setUpDone = true;
}

function main() {
  if (!app.requestSingleInstanceLock()) {
    app.quit();
    return;
  }
  loadSettings();
  ipcMain.handle("action", handleAction);
  app.on("second-instance", showWindow);
  app.on("window-all-closed", () => {
    // The tray keeps the app alive; quitting goes through before-quit.
  });
  app.on("before-quit", (event) => {
    quitting = true;
    if (shutDown) return;
    event.preventDefault();
    shutdown().finally(() => {
      shutDown = true;
      if (tray && !tray.isDestroyed()) tray.destroy();
      app.quit();
    });
  });
  app.whenReady().then(setUp).catch(startupFailure);
}

main();

module.exports = { limits, javaMajorsFor, parseProperties, applyPropertyChanges, cutDetail };
