"use strict";

// Owns the server version a backup was taken with: recorded in its description, and put back
// on the server's entry by a restore, so Java is chosen for the version the folder holds again.

const fsp = require("node:fs/promises");
const path = require("node:path");
const { SOFTWARE, changeServer } = require("../servers/settings");
const { gameVersionArg } = require("../platform/input-checks");

/** @typedef {import("../servers/settings").Server} Server */

/** What a backup's description records of the server's version. @param {Server} s */
function versionOf(s) {
  return { software: s.software, gameVersion: s.gameVersion, build: s.build, jar: s.jar };
}

/**
 * The recorded version, each part only where it is sound; descriptions of earlier versions of
 * the app hold the game version alone.
 * @param {Record<string, unknown>} meta
 */
function recordedVersion(meta) {
  /** @type {Partial<ReturnType<typeof versionOf>>} */
  const v = {};
  if (typeof meta.software === "string" && meta.software in SOFTWARE) v.software = meta.software;
  try {
    v.gameVersion = gameVersionArg(meta.gameVersion);
  } catch {}
  if (Number.isInteger(meta.build) || meta.build === null) v.build = /** @type {number | null} */ (meta.build);
  if (typeof meta.jar === "string" && meta.jar === path.basename(meta.jar) && /\.jar$/i.test(meta.jar)) v.jar = meta.jar;
  return v;
}

/**
 * Puts the version recorded with a backup back on the server, after its folder was restored.
 * Gives the version as the log tells it, or null when nothing changed or nothing was recorded.
 * @param {Server} s @param {string} backupFolder
 */
async function restoreVersion(s, backupFolder) {
  let meta;
  try {
    meta = JSON.parse(await fsp.readFile(backupFolder + ".json", "utf8"));
  } catch {
    return null;
  }
  const v = recordedVersion(meta ?? {});
  const changed = Object.entries(v).some(([k, value]) => s[k] !== value);
  if (!changed) return null;
  changeServer(s, v);
  return `${SOFTWARE[/** @type {keyof typeof SOFTWARE} */ (s.software)] ?? s.software} ${s.gameVersion}`;
}

module.exports = { versionOf, restoreVersion };
