"use strict";

// A small server folder with what a backup or restore meets: a world with its region file
// and session.lock, a plugin's database, settings; each state ("old", "new") has its own bytes.

const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");

/** level.dat as the game writes it: gzip'd NBT, a compound named "" holding `text` as a string tag. @param {string} text */
function levelDat(text) {
  const value = Buffer.from(text);
  const name = Buffer.from("state");
  const nbt = Buffer.concat([
    Buffer.from([10, 0, 0, 8, 0, name.length]),
    name,
    Buffer.from([value.length >> 8, value.length & 0xff]),
    value,
    Buffer.from([0]),
  ]);
  return zlib.gzipSync(nbt);
}

/**
 * A region file of `sectors` 4 KiB sectors whose location table places one chunk at `chunkSector`
 * for `chunkSectors` sectors; the rest is `fill`.
 * @param {string} fill @param {{ sectors?: number, chunkSector?: number, chunkSectors?: number }} [shape]
 */
function regionFile(fill, { sectors = 18, chunkSector = 2, chunkSectors = 1 } = {}) {
  const file = Buffer.alloc(sectors * 4096, fill);
  file.fill(0, 0, 8192);
  file.writeUInt32BE((chunkSector << 8) | chunkSectors, 0);
  return file;
}

/** @param {string} dir @param {string} state */
function makeServerFolder(dir, state) {
  /** @type {Record<string, string | Buffer>} */
  const files = {
    "server.properties": `motd=${state}\nserver-port=25565\n`,
    "world/level.dat": levelDat(`level ${state}`),
    "world/region/r.0.0.mca": regionFile(state),
    "world/session.lock": "\u2603",
    "plugins/Shop/shop.db": `db ${state}`,
    [`only-in-${state}.txt`]: state,
  };
  for (const [rel, content] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    fs.writeFileSync(path.join(dir, rel), content);
  }
  fs.mkdirSync(path.join(dir, "world", "empty-dir"), { recursive: true });
  return dir;
}

/**
 * A server on the user's list whose folder under Documents holds a one-file world.
 * @param {{ servers: any[] }} settings @param {string} root @param {string} id @param {string} name
 */
function listedServer(settings, root, id, name) {
  const folder = path.join(root, "Documents", "Wrenbarrow", "월드");
  fs.mkdirSync(path.join(folder, "world"), { recursive: true });
  fs.writeFileSync(path.join(folder, "world", "level.dat"), "level");
  const s = { id, name, folder, software: "vanilla", gameVersion: "1.20.1", build: null, jar: "server.jar", memoryMb: 1024, javaPath: "", domainLabel: "", firewall: false, createdAt: "" };
  settings.servers.push(s);
  return s;
}

module.exports = { makeServerFolder, listedServer, levelDat, regionFile };
