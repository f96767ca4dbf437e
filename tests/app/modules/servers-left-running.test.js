"use strict";

// A record of a server left running names a process id; only that server's own console or
// its held world make the app treat the process as the server.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { failOn } = require("../lib/file-faults");
const { mainModule } = require("./main-module");
const { __control: control } = require("electron");

const { findServersLeftRunning } = mainModule("server-process.js");
const { settings } = mainModule("settings.js");
const { runtimeOf } = mainModule("runtimes.js");

test("a live process id is taken for the server only when its world is still held", async (t) => {
  const cases = [
    { name: "the world's lock is held, as Windows shows a running game", held: true, status: "outside" },
    { name: "nothing answers and the world is free: the id belongs to another program now", held: false, status: "stopped" },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      const root = tempDir("wb-left-");
      control.paths.userData = path.join(root, "userData");
      fs.mkdirSync(control.paths.userData);
      const folder = path.join(root, "server");
      fs.mkdirSync(path.join(folder, "world"), { recursive: true });
      fs.writeFileSync(path.join(folder, "world", "session.lock"), "\u2603");
      // Nothing listens on the recorded console: its port was taken and let go again.
      fs.writeFileSync(path.join(folder, "server.properties"), "rcon.password=gone\n");
      const id = `left-${c.held}`;
      settings.servers.push(/** @type {any} */ ({ id, name: "서버", folder }));
      // This test's own process stands for a live process of any kind.
      const records = path.join(control.paths.userData, "running-servers.json");
      fs.writeFileSync(records, JSON.stringify({ [id]: { pid: process.pid, startedAt: 1, rconPort: 1 } }));
      if (c.held) failOn(st, "readFile", { code: "EBUSY", when: (file) => file.endsWith("session.lock") });
      await findServersLeftRunning();
      assert.equal(runtimeOf(id).status, c.status);
      assert.deepEqual(Object.keys(JSON.parse(fs.readFileSync(records, "utf8"))), c.held ? [id] : []);
    });
  }
});
