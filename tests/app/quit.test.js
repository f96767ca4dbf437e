"use strict";

// Quitting, from the tray or by the end of the Windows session, never cuts a save short.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { setFakeBehaviour } = require("./lib/java");
const { appWithOneServer } = require("./lib/one-server-app");

const index = (/** @type {any[]} */ events, /** @type {(e: any) => boolean} */ match) => events.findIndex(match);

test("quitting from the tray asks first, waits for a backup under way, says so in the tray and the window, then warns the players and stops the server", async () => {
  const id = "quit-1";
  const { folder, run, commands } = appWithOneServer(id, "월드");
  setFakeBehaviour(folder, { "save-delay-ms": 1500 });
  const r = await run(
    [["start", { id }], ["@until", { id, status: "running" }], ["@later", ["backup", { id }]], ["@sleep", 300], ["@answer", [0]], ["@tray", "종료"], ["@sleep", 100], ["state"], ["@event", "quit-done"]],
    { stopWarningMs: 300 },
  );
  const e = r.events;
  const waiting = index(e, (x) => x.type === "tray-tooltip" && x.text === "Wrenbarrow - 백업 작업이 끝나기를 기다리는 중…");
  const backedUp = index(e, (x) => x.type === "action-result" && x.name === "backup");
  const done = index(e, (x) => x.type === "quit-done");
  assert.ok(waiting >= 0 && backedUp > waiting && done > backedUp, r.stderr + JSON.stringify(e.filter((x) => x.type !== "send")));
  const asked = e.find((x) => x.type === "message-box");
  assert.deepEqual([asked.message, asked.buttons], ["실행 중인 서버가 있습니다: '월드'", ["서버 끄고 종료", "취소"]]);
  assert.equal(e.find((x) => x.type === "action-result" && x.name === "state").value.quitting, "백업 작업이 끝나기를 기다리는 중…", "the window shows what the quit waits for");
  assert.deepEqual(commands(), ["save-off", "save-all flush", "save-on", "say 서버가 곧 꺼집니다", "stop"]);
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
  const title = index(e, (x) => x.type === "window-title" && x.title === "Wrenbarrow - 서버가 월드를 저장하고 꺼지는 중입니다");
  const done = index(e, (x) => x.type === "quit-done");
  assert.ok(held >= 0 && title >= 0 && done > title, JSON.stringify(e.filter((x) => x.type !== "send")));
  assert.deepEqual(commands(), ["stop"]);
  assert.ok(fs.readFileSync(path.join(folder, "world", "region", "r.0.0.mca"), "utf8").includes("region after save"), "the world was saved");
  assert.ok(!e.some((x) => x.type === "message-box"), "nobody is asked during a shutdown");
});

test("the end of the Windows session removes the mapping, as quitting does, and nothing starts after it", async () => {
  const id = "quit-1";
  const { run } = appWithOneServer(id, "월드");
  const r = await run([["start", { id }], ["@until", { id, status: "running" }], ["openPort", { id, approved: true }], ["@session-ends"], ["@until", { id, status: "stopped" }], ["@address-calls"], ["start", { id }]]);
  const e = r.events;
  assert.equal(e.find((x) => x.type === "action-result" && x.name === "openPort")?.value.open, true, r.stderr);
  assert.ok(e.find((x) => x.type === "address-calls").names.includes("mapper.stop"), "the mapping went with the session");
  const refused = e.filter((x) => x.type === "action-error").map((x) => [x.name, x.message]);
  assert.deepEqual(refused, [
    ["start", "Error invoking remote method 'action': Error: Wrenbarrow를 끝내는 중이라 새 작업을 시작하지 않습니다."],
  ]);
});

test("the tray's menu lists the server with its state, starts and stops it; 종료 cancelled leaves it running", async () => {
  const id = "quit-2";
  const { run, commands } = appWithOneServer(id, "월드");
  const r = await run(
    [
      ["@tray", ["월드 · 꺼짐", "시작"]],
      ["@until", { id, status: "running" }],
      // The menu follows within its two-second check.
      ["@sleep", 2300],
      ["@answer", [1]],
      ["@tray", "종료"],
      ["@sleep", 200],
      ["@tray", ["월드 · 실행 중", "중지"]],
      ["@until", { id, status: "stopped" }],
    ],
    { stopWarningMs: 100 },
  );
  assert.ok(!r.events.some((x) => x.type === "quit-done"), "cancelled: still running");
  assert.deepEqual(commands(), ["say 서버가 곧 꺼집니다", "stop"]);
});

test("closing the window tells once that the app and its servers go on in the tray", async () => {
  const { run, userData } = appWithOneServer("quit-3", "월드");
  const balloons = (r) => r.events.filter((x) => x.type === "tray-balloon").map((x) => x.title);
  const first = await run([["@close"], ["@close"]]);
  assert.deepEqual(balloons(first), ["Wrenbarrow는 알림 영역에서 계속 실행됩니다"]);
  assert.equal(JSON.parse(fs.readFileSync(path.join(userData, "settings.json"), "utf8")).closeNoticeShown, true);
  assert.equal(JSON.parse(fs.readFileSync(path.join(userData, "settings.json"), "utf8")).servers.length, 1, "the list is kept");
  assert.deepEqual(balloons(await run([["@close"]])), [], "not again at the next start");
});
