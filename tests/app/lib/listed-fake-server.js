"use strict";

// A server on the list of an in-process app that runs the game-server fake with the machine's
// Java, for module tests that need a real process: its console, remote console and end.

const fs = require("node:fs");
const path = require("node:path");
const { installFakeJava } = require("./java");

/** Skips a test under Windows' Node, where the Linux JDK cannot run. */
const withJava = { skip: process.env.WB_UNDER_WINE === "1" && "the game-server fake is built and run with the Linux JDK" };

/**
 * @param {{ servers: any[] }} settings @param {string} root @param {string} id
 * @param {number} port the game's port; its remote console takes one near it
 */
function listedFakeServer(settings, root, id, port) {
  const java = installFakeJava(path.join(root, id));
  const folder = path.join(root, "Documents", "Wrenbarrow", id);
  fs.mkdirSync(folder, { recursive: true });
  fs.copyFileSync(java.jar, path.join(folder, "server.jar"));
  fs.writeFileSync(path.join(folder, "eula.txt"), "eula=true\n");
  fs.writeFileSync(path.join(folder, "server.properties"), `server-port=${port}\n`);
  const javaPath = path.join(root, id, "Local", "Wrenbarrow", "java", "17", "bin", "java.exe");
  const s = { id, name: id, folder, software: "vanilla", gameVersion: "1.20.1", build: null, jar: "server.jar", memoryMb: 512, javaPath, domainLabel: "", firewall: false, createdAt: "" };
  settings.servers.push(s);
  return s;
}

/** What the fake was sent, on either console. @param {string} folder */
function fakeCommands(folder) {
  try {
    return fs.readFileSync(path.join(folder, "commands.log"), "utf8").trim().split("\n");
  } catch {
    return [];
  }
}

/**
 * Waits on real time for a condition; the tests move Date and performance.now, so the limit
 * is kept by the process's own clock.
 * @param {() => boolean} ok @param {string} what
 */
async function until(ok, what, ms = 20000) {
  const end = process.hrtime.bigint() + BigInt(ms) * 1000000n;
  while (!ok()) {
    if (process.hrtime.bigint() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

module.exports = { withJava, listedFakeServer, fakeCommands, until };
