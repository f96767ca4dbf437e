"use strict";

// Owns what a running server uses: its process's memory (tasklist on Windows, ps elsewhere),
// its uptime and the memory limit it was started with.

const os = require("node:os");
const { runtimeOf, serverEvents } = require("./runtimes");
const { serverPort } = require("./properties");
const { lanAddresses, defaultRouteAddress } = require("../platform/lan-address");
const { processMemory } = require("../platform/process-memory");

/** @typedef {import("./settings").Server} Server */

/** The -Xmx each running server was started with, in MB. @type {Map<string, number>} */
const startedWith = new Map();

function watchResources() {
  serverEvents.on("started", (/** @type {Server} */ s, /** @type {{ memoryMb: number }} */ info) => startedWith.set(s.id, info.memoryMb));
  serverEvents.on("ended", (/** @type {Server} */ s) => startedWith.delete(s.id));
}

/** @param {Server} s */
async function resourceUse(s) {
  const rt = runtimeOf(s.id);
  // A server an ended run left running is still measured by its recorded process id.
  const pid = rt.proc?.pid ?? rt.outside?.pid;
  let port = 25565;
  try {
    port = serverPort(s);
  } catch {}
  const lan = lanAddresses(os.networkInterfaces(), await defaultRouteAddress()).map((ip) => (port === 25565 ? ip : `${ip}:${port}`));
  if (!pid) return { running: false, memoryBytes: null, uptimeMs: null, limitMb: s.memoryMb, lan };
  const startedAt = rt.proc ? rt.startedAt : rt.outside?.startedAt ?? null;
  return {
    running: true,
    memoryBytes: await processMemory(pid),
    uptimeMs: startedAt === null ? null : Date.now() - startedAt,
    limitMb: startedWith.get(s.id) ?? s.memoryMb,
    lan,
  };
}

module.exports = { watchResources, resourceUse, processMemory };
