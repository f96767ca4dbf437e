"use strict";

// A server left running by an app that was ended is found at the next start and stopped
// through the game's remote console, never by killing it.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { appWithOneServer } = require("./lib/one-server-app");
const { setFakeBehaviour } = require("./lib/java");

test("a server left running by an ended app is shown as running outside it and stopped through RCON", async () => {
  const id = "left-running-1";
  const { folder, port, userData, run, commands } = appWithOneServer(id, "남은 서버");
  // The app's process ends without quitting, as from the Task Manager.
  const first = await run([["start", { id }], ["@until", { id, status: "running" }]]);
  assert.ok(first.events.some((e) => e.type === "driver-done"), first.stderr);
  const records = JSON.parse(fs.readFileSync(path.join(userData, "running-servers.json"), "utf8"));
  const { pid } = records[id];
  assert.doesNotThrow(() => process.kill(pid, 0), "the server outlived the app");
  const properties = fs.readFileSync(path.join(folder, "server.properties"), "latin1");
  const password = /^rcon\.password=(.*)$/m.exec(properties)?.[1] ?? "";
  assert.ok(password.length >= 32, "a long random password");
  assert.match(properties, new RegExp(`^rcon\\.port=${port + 10}$`, "m"));
  assert.ok(!first.events.some((e) => JSON.stringify(e).includes(password)), "the password is never shown or logged");

  const second = await run([["state"], ["consoleLog", { id }], ["start", { id }], ["stop", { id }], ["state"]]);
  const results = second.events.filter((e) => e.type === "action-result" || e.type === "action-error");
  const [before, log, start, stop, after] = results;
  assert.equal(before.value.servers[0].status, "outside");
  // A live backup cut off with the app leaves saving off; the next start turns it back on.
  assert.ok(log.value.some((/** @type {string} */ l) => /자동 저장을 다시 켰습니다/.test(l)), log.value.join("\n"));
  assert.match(start.message, /앱 밖에서 아직 실행 중입니다/);
  assert.equal(stop.value, true);
  assert.equal(after.value.servers[0].status, "stopped");
  assert.throws(() => process.kill(pid, 0), { code: "ESRCH" });
  assert.deepEqual(commands(), ["rcon: save-on", "rcon: stop"], "known by its console, saving on again, and stopped by the game's own command");
  assert.ok(!second.events.some((e) => e.type === "message-box"), "nobody was asked to end it");
  assert.deepEqual(JSON.parse(fs.readFileSync(path.join(userData, "running-servers.json"), "utf8")), {});
});

test("a server left running that does not stop is ended only when the user confirms, and a stranger never", async (t) => {
  const id = "left-running-2";
  const { folder, userData, run, commands } = appWithOneServer(id, "버티는 서버");
  await run([["start", { id }], ["@until", { id, status: "running" }]]);
  const records = path.join(userData, "running-servers.json");
  const recorded = fs.readFileSync(records, "utf8");
  const { pid } = JSON.parse(recorded)[id];

  await t.test("a process that is not that server any more is left alone", async () => {
    // The id names a live process whose console knows nothing of this start's password.
    const properties = path.join(folder, "server.properties");
    const text = fs.readFileSync(properties, "latin1");
    fs.writeFileSync(properties, text.replace(/^rcon\.password=.*$/m, "rcon.password=another-start"));
    const r = await run([["state"]]);
    assert.equal(r.events.find((e) => e.type === "action-result").value.servers[0].status, "stopped");
    assert.deepEqual(JSON.parse(fs.readFileSync(records, "utf8")), {}, "the record is dropped");
    fs.writeFileSync(properties, text);
    fs.writeFileSync(records, recorded);
  });

  setFakeBehaviour(folder, { "ignore-stop": true });
  const r = await run([["@answer", [0, 1]], ["stop", { id }], ["state"]], { stopQuietMs: 400 });
  const boxes = r.events.filter((e) => e.type === "message-box");
  assert.equal(boxes.length, 2, "asked, waited, asked again");
  assert.match(boxes[0].detail, /사라질 수 있습니다/);
  // Its output went with the ended app: the question claims nothing about it.
  assert.match(boxes[0].message, /꺼지지 않았습니다\. 앱 밖에서 실행 중이라 서버의 출력은 볼 수 없습니다/);
  assert.doesNotMatch(boxes[0].message, /아무 출력 없이/);
  assert.throws(() => process.kill(pid, 0), { code: "ESRCH" }, "ended once the user confirmed");
  assert.equal(r.events.filter((e) => e.type === "action-result").pop().value.servers[0].status, "stopped");
  assert.ok(commands().includes("rcon: stop"), "the game's own stop came first");
});
