"use strict";

// Owns the game's end-user agreement file of each server.

const fs = require("node:fs");
const fsp = require("node:fs/promises");
const path = require("node:path");
const { writeAtomic } = require("../platform/atomic-write");
const { describeFsError } = require("../platform/error-text");

/** @typedef {import("./settings").Server} Server */

const EULA_URL = "https://aka.ms/MinecraftEULA";

const ACCEPTED = /^\s*eula\s*=\s*true\s*$/im;

/** @param {Server} s */
function eulaAccepted(s) {
  try {
    return ACCEPTED.test(fs.readFileSync(path.join(s.folder, "eula.txt"), "latin1"));
  } catch {
    return false;
  }
}

/** The same without blocking. @param {Server} s */
async function eulaAcceptedAsync(s) {
  try {
    return ACCEPTED.test(await fsp.readFile(path.join(s.folder, "eula.txt"), "latin1"));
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
  return true;
}

module.exports = { EULA_URL, eulaAccepted, eulaAcceptedAsync, acceptEula };
