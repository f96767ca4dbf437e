"use strict";

// A record of a server left running names a process id; only that server's own console or
// its held world make the app treat the process as the server.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { spawn } = require("node:child_process");
const { tempDir } = require("../lib/run-app");
const { failOn } = require("../lib/file-faults");
const { mainModule } = require("./main-module");
const { __control: control } = require("electron");

const { findServersLeftRunning } = mainModule("servers/left-running.js");
const { stopServer } = mainModule("servers/server-process.js");
const { settings, settingsStatus, loadSettings } = mainModule("servers/settings.js");
const { retry } = mainModule("platform/file-ops.js");
const { runtimeOf } = mainModule("servers/runtimes.js");
const { limits } = mainModule("platform/limits.js");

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

test("records of servers missing from the list are pruned only when the list was read", async (t) => {
  const cases = [
    { name: "the settings file is held by another program", settings: "held", kept: true },
    { name: "the settings file is not JSON", settings: "{ broken", kept: true },
    { name: "the list was read and lacks the server", settings: JSON.stringify({ servers: [] }), kept: false },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      control.paths.userData = path.join(tempDir("wb-left-"), "userData");
      fs.mkdirSync(control.paths.userData);
      const file = path.join(control.paths.userData, "settings.json");
      fs.writeFileSync(file, c.settings);
      const records = path.join(control.paths.userData, "running-servers.json");
      fs.writeFileSync(records, JSON.stringify({ "still-running": { pid: process.pid, startedAt: 1, rconPort: 1 } }));
      const before = { status: { ...settingsStatus }, servers: settings.servers, attempts: retry.attempts };
      st.after(() => {
        Object.assign(settingsStatus, before.status);
        settings.servers = before.servers;
        retry.attempts = before.attempts;
      });
      retry.attempts = 1;
      if (c.settings === "held") failOn(st, "readFileSync", { code: "EBUSY", when: (f) => f === file });
      loadSettings();
      await findServersLeftRunning();
      assert.deepEqual(Object.keys(JSON.parse(fs.readFileSync(records, "utf8"))), c.kept ? ["still-running"] : []);
    });
  }
});

/** @param {import("node:test").TestContext} t @param {keyof typeof limits} name @param {number} ms */
function shortenLimit(t, name, ms) {
  const kept = limits[name];
  limits[name] = ms;
  t.after(() => (limits[name] = kept));
}

/**
 * A server found left running whose world is held, with a live process under its record that
 * is not Java: Node stands for the program that took over the id.
 * @param {import("node:test").TestContext} t @param {string} id
 */
async function leftRunningUnderStranger(t, id) {
  const root = tempDir("wb-left-");
  control.paths.userData = path.join(root, "userData");
  fs.mkdirSync(control.paths.userData);
  const folder = path.join(root, "server");
  fs.mkdirSync(path.join(folder, "world"), { recursive: true });
  fs.writeFileSync(path.join(folder, "server.properties"), "rcon.password=gone\n");
  const stranger = spawn(process.execPath, ["-e", "setInterval(() => {}, 1000)"], { stdio: "ignore" });
  t.after(() => stranger.kill());
  settings.servers.push(/** @type {any} */ ({ id, name: "서버", folder }));
  const records = path.join(control.paths.userData, "running-servers.json");
  fs.writeFileSync(records, JSON.stringify({ [id]: { pid: stranger.pid, startedAt: 1, rconPort: 1 } }));
  failOn(t, "readFile", { code: "EBUSY", when: (file) => file.endsWith("session.lock") });
  await findServersLeftRunning();
  assert.equal(runtimeOf(id).status, "outside");
  return { stranger, records, s: settings.servers[settings.servers.length - 1] };
}

test("a server left running that ends by itself is shown stopped and its record goes", async (t) => {
  shortenLimit(t, "outsideCheckMs", 20);
  const { stranger, records } = await leftRunningUnderStranger(t, "left-ends");
  stranger.kill();
  const deadline = Date.now() + 5000;
  while (runtimeOf("left-ends").status !== "stopped" && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
  assert.equal(runtimeOf("left-ends").status, "stopped");
  assert.equal(runtimeOf("left-ends").outside, null);
  assert.deepEqual(JSON.parse(fs.readFileSync(records, "utf8")), {});
});

test("ending a server left running refuses a process that is not Java, even when the user confirms", async (t) => {
  shortenLimit(t, "stopQuietMs", 50);
  const { stranger, s } = await leftRunningUnderStranger(t, "left-stranger");
  control.messageBoxAnswers.push(1);
  const error = await stopServer(s).then(
    () => assert.fail("the stop went through"),
    (/** @type {Error} */ err) => err,
  );
  assert.match(error.message, new RegExp(`프로세스 ${stranger.pid}.*끝내지 않았습니다`));
  assert.equal(stranger.exitCode, null);
  assert.equal(stranger.signalCode, null, "the other program still runs");
  // Named as another program it is no server of ours; unnamed it stays listed until its end is seen.
  assert.equal(runtimeOf(s.id).status, /다른 프로그램\(node(\.exe)?\)/.test(error.message) ? "stopped" : "outside");
});
