"use strict";

// Owns the sets of mods kept before a change of mods, plugins or loader: the mods/, plugins/ and
// config/ folders and the files the server starts from, beside the backups but apart from them,
// the last few per server; and putting the set kept before the change back.

const fs = require("node:fs");
const fsp = require("node:fs/promises");
const path = require("node:path");
const { fileOps, renameFolder, whileHeld } = require("../platform/file-ops");
const { entryParts } = require("../java/zip-extract");
const { writeAtomic } = require("../platform/atomic-write");
const { stamp } = require("../platform/stamp");
const { DOWNLOAD_PREFIX } = require("../platform/paths");
const { isFile } = require("../platform/is-file");
const { changeServer } = require("../servers/settings");
const { runtimeOf, appendLog } = require("../servers/runtimes");
const { backupsHomeOf } = require("../worlds/backups");
const { copyTree, copyOneFile } = require("../worlds/tree-copy");
const { WORK, runWork, workOn } = require("../servers/server-work");

/** @typedef {import("../servers/settings").Server} Server */
/**
 * @typedef {{ description: string, createdAt: string, folders: string[], files: string[], launch: Record<string, unknown>, untried: boolean }} SetInfo
 * folders and files: what the server had of SET_FOLDERS and of its launcher files; launch: its
 * settings that say how it starts; untried: no start has reached the game's "Done" line since
 */

const SET_FOLDERS = ["mods", "plugins", "config"];
// The settings a loader change rewrites; the rest of the entry is the user's.
const LAUNCH_FIELDS = ["software", "gameVersion", "build", "jar", "argsFile", "loaderVersion"];
const KEPT_SETS = 3;
const INFO = "set.json";
const LAUNCHER = "launcher";
const PARTIAL = ".partial";
const SET_NAME = /^\d{8}-\d{6}(-\d+)?$/;

/** @param {Server} s */
function setsDirOf(s) {
  return path.join(backupsHomeOf(s), "mod-sets", `${path.basename(s.folder)}-${s.id.slice(0, 8)}`);
}

/**
 * The files outside those folders that the server starts from. A loader's libraries/ is left out:
 * its installers put each version under a path of its own and remove none, so the previous
 * version's libraries are still there when its launcher files come back.
 * @param {Server} s
 */
function launcherFiles(s) {
  const named = [s.jar, s.argsFile, s.argsFile ? "user_jvm_args.txt" : "", ...(s.software === "fabric" ? ["server.jar", "fabric-server-launcher.properties"] : [])];
  const given = named.filter(/** @returns {rel is string} */ (rel) => typeof rel === "string" && rel !== "");
  return [...new Set(given)].filter((rel) => isFile(path.join(s.folder, rel)));
}

/** A set's stamp and its number within that second. @param {string} name @returns {[string, number]} */
const orderOf = (name) => [name.slice(0, 15), Number(name.slice(16) || 1)];

/** The sets' names, oldest first. @param {string[]} names */
function setsByAge(names) {
  return names.filter((n) => SET_NAME.test(n)).sort((a, b) => {
    const [sa, na] = orderOf(a);
    const [sb, nb] = orderOf(b);
    return sa === sb ? na - nb : sa < sb ? -1 : 1;
  });
}

/** A name after every set's, also when the clock was set back. @param {string[]} names */
function nextName(names) {
  const last = setsByAge(names).at(-1);
  const now = stamp();
  if (!last || orderOf(last)[0] < now) return now;
  const [at, n] = orderOf(last);
  return `${at}-${n + 1}`;
}

/** @param {string} p */
async function isFolder(p) {
  try {
    return (await fileOps.lstat(p)).isDirectory();
  } catch {
    return false;
  }
}

/** The newest set's name and info, known after the first look. @type {Map<string, { name: string, info: SetInfo } | null>} */
const newest = new Map();

/** @param {Server} s @returns {{ name: string, info: SetInfo } | null} */
function newestSet(s) {
  if (newest.has(s.id)) return /** @type {any} */ (newest.get(s.id));
  let found = null;
  try {
    const dir = setsDirOf(s);
    const name = setsByAge(fs.readdirSync(dir)).at(-1);
    if (name) found = { name, info: JSON.parse(fileOps.readFileSync(path.join(dir, name, INFO))) };
  } catch {}
  newest.set(s.id, found);
  return found;
}

/** The set kept before changes that no start has got through yet, or null. @param {Server} s */
function untriedSet(s) {
  const set = newestSet(s);
  return set && set.info.untried ? set : null;
}

/** A start reached the game's "Done" line: what the server has now works. @param {Server} s */
function markTried(s) {
  const set = untriedSet(s);
  if (!set) return;
  set.info.untried = false;
  try {
    writeAtomic(path.join(setsDirOf(s), set.name, INFO), JSON.stringify(set.info));
  } catch {}
}

/**
 * Keeps the server's mods, plugins, configs and launcher files before a change; gives the set's name.
 * Changes made before any start got through add up on the set kept before the first of them: that
 * is the set known to start.
 * @param {Server} s @param {string} description what is about to change, in the user's words
 */
async function saveModSet(s, description) {
  const kept = untriedSet(s);
  if (kept) return kept.name;
  const dir = setsDirOf(s);
  await fileOps.mkdir(dir);
  const name = nextName((await fileOps.readdir(dir)).map((e) => e.name));
  const partial = path.join(dir, name + PARTIAL);
  try {
    await fileOps.remove(partial);
    await fileOps.mkdir(partial);
    /** @type {string[]} */
    const folders = [];
    for (const f of SET_FOLDERS) {
      if (!(await isFolder(path.join(s.folder, f)))) continue;
      await copyTree(path.join(s.folder, f), path.join(partial, f));
      folders.push(f);
    }
    const files = launcherFiles(s);
    for (const rel of files) {
      await fileOps.mkdir(path.dirname(path.join(partial, LAUNCHER, rel)));
      await copyOneFile(path.join(s.folder, rel), path.join(partial, LAUNCHER, rel), rel);
    }
    /** @type {Record<string, unknown>} */
    const launch = {};
    for (const k of LAUNCH_FIELDS) if (s[k] !== undefined) launch[k] = s[k];
    /** @type {SetInfo} */
    const info = { description, createdAt: new Date().toISOString(), folders, files, launch, untried: true };
    writeAtomic(path.join(partial, INFO), JSON.stringify(info));
    await renameFolder(partial, path.join(dir, name));
    newest.set(s.id, { name, info });
  } catch (err) {
    await fileOps.remove(partial).catch(() => {});
    throw new Error(`바꾸기 전에 모드 구성을 보관하지 못해 바꾸지 않았습니다: ${/** @type {Error} */ (err).message}`);
  }
  await dropOldSets(dir).catch(() => {});
  return name;
}

/** @param {string} dir */
async function dropOldSets(dir) {
  const entries = await fileOps.readdir(dir);
  for (const e of entries) if (e.name.endsWith(PARTIAL)) await fileOps.remove(path.join(dir, e.name));
  const whole = setsByAge(entries.map((e) => e.name));
  for (const n of whole.slice(0, -KEPT_SETS)) await fileOps.remove(path.join(dir, n));
}

/**
 * Puts a kept set back in place of the server's mods, plugins, configs and launcher files. What
 * stood there is set aside first and comes back when the set cannot be put in whole.
 * @param {Server} s @param {unknown} name
 */
async function putBackModSet(s, name) {
  if (typeof name !== "string" || !SET_NAME.test(name)) throw new Error("되돌릴 모드 구성을 찾지 못했습니다.");
  const rt = runtimeOf(s.id);
  if (rt.proc || rt.outside) throw new Error("서버가 실행 중일 때는 모드 구성을 되돌릴 수 없습니다. 먼저 서버를 중지하세요.");
  if (workOn(s)) throw new Error(`지금은 ${workOn(s)} 중입니다. 끝난 뒤 다시 시도하세요.`);
  const from = path.join(setsDirOf(s), name);
  /** @type {SetInfo} */
  let info;
  try {
    info = JSON.parse(await fileOps.readFile(path.join(from, INFO)));
  } catch {
    throw new Error("되돌릴 모드 구성을 찾지 못했습니다. 보관한 폴더가 지워졌을 수 있습니다.");
  }
  await runWork(s, WORK.modSetPutBack, () => putInPlace(s, from, info));
  const set = newestSet(s);
  if (set && set.name === name) markTried(s);
  appendLog(s, `[Wrenbarrow] 모드 구성을 ${info.createdAt.slice(0, 16).replace("T", " ")}(UTC)에 보관한 것으로 되돌렸습니다: ${info.description}`);
  return { name, description: info.description };
}

/**
 * @param {Server} s @param {string} from @param {SetInfo} info
 */
async function putInPlace(s, from, info) {
  const aside = await fsp.mkdtemp(path.join(s.folder, DOWNLOAD_PREFIX));
  // Each part of the set: where it lies in the server's folder, in the set and while set aside.
  const parts = [
    ...SET_FOLDERS.map((f) => ({ here: path.join(s.folder, f), kept: path.join(from, f), away: path.join(aside, f), inSet: info.folders.includes(f) })),
    ...info.files.map((rel) => ({ here: path.join(s.folder, ...entryParts(rel)), kept: path.join(from, LAUNCHER, rel), away: path.join(aside, LAUNCHER, rel), inSet: true })),
  ];
  const setAside = [];
  try {
    for (const p of parts) {
      if (!(await fileOps.lstat(p.here).catch(() => null))) continue;
      await fileOps.mkdir(path.dirname(p.away));
      await renameFolder(p.here, p.away);
      setAside.push(p);
    }
    for (const p of parts) {
      if (!p.inSet) continue;
      if (p.kept.startsWith(path.join(from, LAUNCHER))) {
        await fileOps.mkdir(path.dirname(p.here));
        await copyOneFile(p.kept, p.here, path.relative(s.folder, p.here));
      } else await copyTree(p.kept, p.here);
    }
  } catch (err) {
    for (const p of setAside) {
      await whileHeld(() => fileOps.remove(p.here)).catch(() => {});
      await renameFolder(p.away, p.here).catch(() => {});
    }
    await fileOps.remove(aside).catch(() => {});
    throw new Error(`모드 구성을 되돌리지 못해 그대로 두었습니다: ${/** @type {Error} */ (err).message}`);
  }
  changeServer(s, Object.fromEntries(LAUNCH_FIELDS.map((k) => [k, info.launch[k]])));
  await fileOps.remove(aside).catch(() => {});
}

module.exports = { saveModSet, putBackModSet, untriedSet, markTried, setsDirOf };
