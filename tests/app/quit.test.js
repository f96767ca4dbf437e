"use strict";

// Quitting, from the tray or by the end of the Windows session, never cuts a save short.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { setFakeBehaviour } = require("./lib/java");
const { appWithOneServer } = require("./lib/one-server-app");

const index = (/** @type {any[]} */ events, /** @type {(e: any) => boolean} */ match) => events.findIndex(match);

test("quitting from the tray waits for a backup under way, says so, then stops the server", async () => {
  const id = "quit-1";
  const { folder, run, commands } = appWithOneServer(id, "월드");
  setFakeBehaviour(folder, { "save-delay-ms": 1500 });
  const r = await run([["start", { id }], ["@until", { id, status: "running" }], ["@later", ["backup", { id }]], ["@sleep", 300], ["@tray", "종료"], ["@event", "quit-done"]]);
  const e = r.events;
  const waiting = index(e, (x) => x.type === "tray-tooltip" && x.text === "Wrenbarrow - 백업 작업이 끝나기를 기다리는 중…");
  const backedUp = index(e, (x) => x.type === "action-result" && x.name === "backup");
  const done = index(e, (x) => x.type === "quit-done");
  assert.ok(waiting >= 0 && backedUp > waiting && done > backedUp, r.stderr + JSON.stringify(e.filter((x) => x.type !== "send")));
  assert.deepEqual(commands(), ["save-off", "save-all flush", "save-on", "stop"]);
  const backups = fs.readdirSync(path.join(path.dirname(folder), "backups"));
  const finished = fs.readdirSync(path.join(path.dirname(folder), "backups", backups[0]));
  assert.deepEqual(finished.filter((n) => n.endsWith(".partial")), []);
  assert.ok(finished.includes(e[backedUp].value.name));
});

test("the end of the Windows session is held while the server saves and stops", async () => {
  const id = "quit-1";
  const { folder, run, commands } = appWithOneServer(id, "월드");
  setFakeBehaviour(folder, { "stop-ms": 800 });
  const r = await run([["start", { id }], ["@until", { id, status: "running" }], ["@session-end"], ["@event", "quit-done"]]);
  const e = r.events;
  const held = index(e, (x) => x.type === "session-end-held");
  const title = index(e, (x) => x.type === "window-title" && x.title === "Wrenbarrow - 서버가 월드를 저장하고 멈추는 중입니다");
  const done = index(e, (x) => x.type === "quit-done");
  assert.ok(held >= 0 && title >= 0 && done > title, JSON.stringify(e.filter((x) => x.type !== "send")));
  assert.deepEqual(commands(), ["stop"]);
  assert.ok(fs.readFileSync(path.join(folder, "world", "region", "r.0.0.mca"), "utf8").startsWith("region after save"), "the world was saved");
  assert.ok(!e.some((x) => x.type === "message-box"), "nobody is asked during a shutdown");
});
