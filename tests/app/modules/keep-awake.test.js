"use strict";

// A running server keeps the PC awake; with the user's setting, only while someone is online.

const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");
const { __control: control, powerSaveBlocker } = require("electron");

const { watchKeepAwake, setSleepWhenEmpty } = mainModule("servers/keep-awake.js");
const { watchPlayers } = mainModule("servers/players.js");
const { settings } = mainModule("servers/settings.js");
const { runtimeOf, serverEvents, appendLog } = mainModule("servers/runtimes.js");

control.paths.userData = path.join(tempDir("wb-awake-"), "userData");
watchPlayers();
watchKeepAwake();

const s = /** @type {any} */ ({ id: "awake", name: "서버", folder: tempDir("wb-awake-server-") });
settings.servers.push(s);
const awake = () => [...powerSaveBlocker.held.values()];

/** @param {boolean} running */
function setRunning(running) {
  runtimeOf(s.id).proc = running ? /** @type {any} */ ({}) : null;
  serverEvents.emit(running ? "started" : "ended", s, running ? { memoryMb: 1024 } : { unrequested: false, lastLines: [] });
}

test("the PC stays awake while a server runs, unless the user lets it sleep with nobody online", (t) => {
  t.after(() => setRunning(false));
  const steps = [
    { name: "nothing runs", act: () => {}, awake: [] },
    { name: "a server starts", act: () => setRunning(true), awake: ["prevent-app-suspension"] },
    { name: "sleep allowed with nobody online", act: () => setSleepWhenEmpty({ on: true }), awake: [] },
    { name: "a player joins", act: () => appendLog(s, "[12:00:00] [Server thread/INFO]: 홍길동 joined the game"), awake: ["prevent-app-suspension"] },
    { name: "the player leaves", act: () => appendLog(s, "[12:00:00] [Server thread/INFO]: 홍길동 left the game"), awake: [] },
    { name: "sleep no longer allowed", act: () => setSleepWhenEmpty({ on: false }), awake: ["prevent-app-suspension"] },
    { name: "the server ends", act: () => setRunning(false), awake: [] },
  ];
  for (const step of steps) {
    step.act();
    assert.deepEqual(awake(), step.awake, step.name);
  }
});
