"use strict";

// A small server folder with what a backup or restore meets: a world with its region file
// and session.lock, a plugin's database, settings; each state ("old", "new") has its own bytes.

const fs = require("node:fs");
const path = require("node:path");

/** @param {string} dir @param {string} state */
function makeServerFolder(dir, state) {
  /** @type {Record<string, string | Buffer>} */
  const files = {
    "server.properties": `motd=${state}\nserver-port=25565\n`,
    "world/level.dat": Buffer.from(`level ${state}`),
    "world/region/r.0.0.mca": Buffer.alloc(70000, state),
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

module.exports = { makeServerFolder, listedServer };
