"use strict";

// Owns telling whether a folder lies where a sync client (OneDrive and the like) keeps it in the
// cloud: the game then fails to save on files the client holds, conflict copies appear, and backups
// fill the user's cloud quota.

const path = require("node:path");
const { fileOps, entryKind } = require("./file-ops");

/** The variables OneDrive sets to its folders: personal, and work or school. */
const SYNC_VARIABLES = ["OneDrive", "OneDriveConsumer", "OneDriveCommercial"];

/** @param {string} a @param {string} b */
const samePath = (a, b) => (process.platform === "win32" ? a.toLowerCase() === b.toLowerCase() : a === b);

/** Whether `inner` is `outer` or lies below it; on Windows regardless of case. @param {string} inner @param {string} outer */
function isWithin(inner, outer) {
  const rel = path.relative(outer, inner);
  return rel !== ".." && !rel.startsWith(".." + path.sep) && !path.isAbsolute(rel);
}

/** The sync clients' folders the environment names. @param {NodeJS.ProcessEnv} [env] */
function syncRoots(env = process.env) {
  return [...new Set(SYNC_VARIABLES.map((v) => env[v]).filter((p) => typeof p === "string" && path.isAbsolute(p)).map((p) => path.resolve(/** @type {string} */ (p))))];
}

/**
 * The sync client's folder that holds `folder`, by the environment alone (cheap enough for every refresh).
 * @param {string} folder @param {NodeJS.ProcessEnv} [env] @returns {string | null}
 */
function syncRootOf(folder, env = process.env) {
  return syncRoots(env).find((root) => isWithin(path.resolve(folder), root)) ?? null;
}

/**
 * A folder on the way to `folder` that Windows lists as a reparse point but that is no link: what a
 * cloud client's placeholder folders are (OneDrive under another name, or another client).
 * @param {string} folder @returns {Promise<string | null>}
 */
async function cloudFolderAbove(folder) {
  let dir = path.resolve(folder);
  for (let parent = path.dirname(dir); parent !== dir; dir = parent, parent = path.dirname(dir)) {
    const entries = await fileOps.readdir(parent).catch(() => []);
    const entry = entries.find((e) => samePath(e.name, path.basename(dir)));
    if (entry?.isSymbolicLink() && (await entryKind(parent, entry).catch(() => "link")) === "dir") return dir;
  }
  return null;
}

/**
 * Where `folder` is synced, or null: the sync client's folder that holds it.
 * @param {string} folder @returns {Promise<string | null>}
 */
async function syncedFolder(folder) {
  return syncRootOf(folder) ?? (await cloudFolderAbove(folder));
}

module.exports = { syncRootOf, syncedFolder, isWithin };
