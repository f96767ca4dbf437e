"use strict";

// A server left running by an app that was ended is found at the next start and stopped
// through the game's remote console, never by killing it.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { makeAppDir, runApp } = require("./lib/run-app");
const { installFakeJava } = require("./lib/java");

test("a server left running by an ended app is shown as running outside it and stopped through RCON", async () => {
  const dirs = makeAppDir();
  const java = installFakeJava(dirs.root);
  const folder = path.join(dirs.root, "Documents", "Wrenbarrow", "남은 서버");
  fs.mkdirSync(folder, { recursive: true });
  fs.copyFileSync(java.jar, path.join(folder, "server.jar"));
  fs.writeFileSync(path.join(folder, "eula.txt"), "eula=true\n");
  // A port of its own, so a run beside other tests never meets another remote console.
  const port = 20000 + (process.pid % 20000);
  fs.writeFileSync(path.join(folder, "server.properties"), `server-port=${port}\n`);
  const id = "left-running-1";
  fs.mkdirSync(path.join(dirs.root, "userData"));
  fs.writeFileSync(path.join(dirs.root, "userData", "settings.json"), JSON.stringify({ servers: [{ id, name: "남은 서버", folder, gameVersion: "1.20.1", software: "vanilla" }] }));
  const env = (actions) => ({ env: { WB_ACTIONS: JSON.stringify(actions) }, ...dirs });

  // The app's process ends without quitting, as from the Task Manager.
  const first = await runApp({ scenario: "actions", ...env([["start", { id }], ["@until", { id, status: "running" }]]) });
  assert.ok(first.events.some((e) => e.type === "driver-done"), first.stderr);
  const records = JSON.parse(fs.readFileSync(path.join(dirs.root, "userData", "running-servers.json"), "utf8"));
  const { pid } = records[id];
  assert.doesNotThrow(() => process.kill(pid, 0), "the server outlived the app");
  const properties = fs.readFileSync(path.join(folder, "server.properties"), "latin1");
  const password = /^rcon\.password=(.*)$/m.exec(properties)?.[1] ?? "";
  assert.ok(password.length >= 32, "a long random password");
  assert.match(properties, new RegExp(`^rcon\\.port=${port + 10}$`, "m"));
  assert.ok(!first.events.some((e) => JSON.stringify(e).includes(password)), "the password is never shown or logged");

  const second = await runApp({ scenario: "actions", ...env([["state"], ["start", { id }], ["stop", { id }], ["state"]]) });
  const results = second.events.filter((e) => e.type === "action-result" || e.type === "action-error");
  const [before, start, stop, after] = results;
  assert.equal(before.value.servers[0].status, "outside");
  assert.match(start.message, /앱 밖에서 아직 실행 중입니다/);
  assert.equal(stop.value, true);
  assert.equal(after.value.servers[0].status, "stopped");
  assert.throws(() => process.kill(pid, 0), { code: "ESRCH" });
  assert.deepEqual(fs.readFileSync(path.join(folder, "commands.log"), "utf8").trim().split("\n"), ["rcon: stop"], "stopped by the game's own command");
  assert.ok(!second.events.some((e) => e.type === "message-box"), "nobody was asked to end it");
  assert.deepEqual(JSON.parse(fs.readFileSync(path.join(dirs.root, "userData", "running-servers.json"), "utf8")), {});
});
