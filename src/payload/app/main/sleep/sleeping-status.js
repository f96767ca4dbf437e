"use strict";

// Owns what the game's server list shows of a sleeping server: its own name, the version it runs,
// nobody online and its icon, read once as it falls asleep.

const fs = require("node:fs");
const path = require("node:path");
const { propertyValue } = require("../servers/properties");
const { readZipEntry } = require("../java/zip-extract");
const { SLEEPING_LINE } = require("./sleep-listener");

/** @typedef {import("../servers/settings").Server} Server @typedef {import("./game-packets").SleepingStatus} SleepingStatus */

// The client reads at most 32767 characters of status; the icon travels in base64 within them.
const ICON_MAX_BYTES = 20 * 1024;
const VERSION_JSON_MAX_BYTES = 64 * 1024;
const DEFAULT_MAX_PLAYERS = 20;

/** @param {Server} s */
function iconOf(s) {
  try {
    const file = path.join(s.folder, "server-icon.png");
    if (fs.statSync(file).size > ICON_MAX_BYTES) return null;
    return fs.readFileSync(file);
  } catch {
    return null;
  }
}

/**
 * The protocol number the server's own jar declares (official and Paper jars carry version.json),
 * or null: a loader's launcher, a jar set up by hand.
 * @param {Server} s
 */
async function jarProtocol(s) {
  if (s.argsFile) return null;
  try {
    const json = await readZipEntry(path.join(s.folder, s.jar || "server.jar"), "version.json", VERSION_JSON_MAX_BYTES);
    const protocol = json ? JSON.parse(json.toString("utf8")).protocol_version : null;
    return Number.isInteger(protocol) && protocol > 0 ? protocol : null;
  } catch {
    return null;
  }
}

/**
 * What the listener answers for `s`, by the client's protocol number. Where the server's own is not
 * known, the client's is echoed, so the list does not call the server outdated for want of knowing.
 * @param {Server} s @returns {Promise<(clientProtocol: number) => SleepingStatus>}
 */
async function sleepingStatus(s) {
  const protocol = await jarProtocol(s);
  const maxPlayers = Number.parseInt(propertyValue(s, "max-players"), 10);
  const status = {
    motd: propertyValue(s, "motd") || s.name,
    sleepingLine: SLEEPING_LINE,
    versionName: s.gameVersion || "?",
    maxPlayers: Number.isInteger(maxPlayers) && maxPlayers >= 0 ? maxPlayers : DEFAULT_MAX_PLAYERS,
    faviconPng: iconOf(s),
  };
  return (clientProtocol) => ({ ...status, protocol: protocol ?? clientProtocol });
}

module.exports = { sleepingStatus };
