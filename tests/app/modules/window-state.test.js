"use strict";

// The window's 2-second status poll reads the servers' files without blocking the main process:
// a folder on a drive that sleeps must delay only the answer, never the window.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");
const { __control: control } = require("electron");

const { publicState } = mainModule("app/window-state.js");
const { settings } = mainModule("servers/settings.js");

test("the status poll makes no synchronous file calls and still reports each server's files", async (t) => {
  const root = tempDir("wb-state-");
  control.paths.userData = path.join(root, "userData");
  const folder = path.join(root, "서버");
  fs.mkdirSync(folder);
  fs.writeFileSync(path.join(folder, "server.properties"), "server-port=25570\r\n");
  fs.writeFileSync(path.join(folder, "eula.txt"), "eula=true\n");
  const java = path.join(root, "jdk", "bin", "java.exe");
  fs.mkdirSync(path.dirname(java), { recursive: true });
  fs.writeFileSync(java, "");
  const gone = path.join(root, "지운 서버");
  const servers = [
    { id: "state-here", name: "있는 서버", folder, software: "vanilla", gameVersion: "1.20.1", build: null, jar: "server.jar", memoryMb: 1024, javaPath: java, firewall: true },
    { id: "state-gone", name: "없는 서버", folder: gone, software: "vanilla", gameVersion: "1.20.1", build: null, jar: "server.jar", memoryMb: 1024, javaPath: "", firewall: false },
  ];
  const kept = settings.servers;
  settings.servers = /** @type {any} */ (servers);
  t.after(() => (settings.servers = kept));
  const syncCalls = [];
  for (const name of /** @type {const} */ (["statSync", "lstatSync", "existsSync", "readFileSync", "readdirSync", "realpathSync", "accessSync", "openSync"])) {
    t.mock.method(fs, name, (/** @type {any[]} */ ...args) => {
      syncCalls.push(`${name} ${args[0]}`);
      throw new Error(`${name} in the status poll`);
    });
  }
  const state = await publicState();
  assert.deepEqual(syncCalls, []);
  const [here, away] = state.servers;
  assert.deepEqual(
    { folderExists: here.folderExists, port: here.port, eula: here.eulaAccepted, java: here.java, firewallRule: here.firewallRule },
    { folderExists: true, port: 25570, eula: true, java, firewallRule: true },
  );
  assert.deepEqual({ folderExists: away.folderExists, port: away.port, eula: away.eulaAccepted }, { folderExists: false, port: 25565, eula: false });
  assert.match(away.javaError, /Java 17 런타임이 필요합니다/);
});
