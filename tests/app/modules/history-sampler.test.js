"use strict";

// The minute's measurement of the game-server fake: its tick time asked over the remote console
// (so the console the user reads stays clean), its process's memory and the players online.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const ROOT = fs.mkdtempSync(path.join(os.tmpdir(), "wb-sampler-"));
process.env.WB_DOCUMENTS = path.join(ROOT, "Documents");
process.env.WB_USER_DATA = path.join(ROOT, "userData");
process.env.LOCALAPPDATA = path.join(ROOT, "Local");

const { mainModule } = require("./main-module");
const { setFakeBehaviour } = require("../lib/java");
const { withJava, listedFakeServer, until } = require("../lib/listed-fake-server");

const { limits } = mainModule("platform/limits.js");
Object.assign(limits, { historySampleMs: 100 });
const { settings } = mainModule("servers/settings.js");
// The user has let the app turn the game's remote console on.
settings.remoteConsoleConsent = true;
const { runtimeOf, serverEvents } = mainModule("servers/runtimes.js");
const { startServer, stopServer, sendCommand } = mainModule("servers/server-process.js");
const { watchPlayers } = mainModule("servers/players.js");
const { watchHistory, stopHistory } = mainModule("care/history-sampler.js");
const { historyOf, loadHistory } = mainModule("care/server-history.js");

test("a running server's tick time, memory and players are measured, joins and leaves told, and all kept at the end", withJava, async (t) => {
  watchPlayers();
  /** @type {string[]} */
  const comings = [];
  serverEvents.on("players", (/** @type {any} */ _s, /** @type {{ joined: string[], left: string[] }} */ c) => comings.push(...c.joined.map((n) => `+${n}`), ...c.left.map((n) => `-${n}`)));
  const s = listedFakeServer(settings, ROOT, "measured", 24000 + (process.pid % 20000));
  s.gameVersion = "1.21.4";
  setFakeBehaviour(s.folder, { "tick-ms": "62.4" });
  watchHistory();
  const rt = runtimeOf(s.id);
  startServer(s);
  await until(() => rt.status === "running", "Done");
  sendCommand(s, "test-join Steve");
  await until(() => historyOf(s.id).players.includes(1), "a point with Steve online");
  const h = historyOf(s.id);
  const last = h.at.length - 1;
  assert.equal(h.tickMs[last], 62.4);
  assert.ok(/** @type {number} */ (h.memoryMb[last]) > 0, `memory ${h.memoryMb[last]} MB`);
  assert.ok(!rt.log.some((l) => l.includes("Average time per tick")), "the question went over the remote console");
  sendCommand(s, "test-leave Steve");
  await until(() => comings.length === 2, "Steve's leaving");
  assert.deepEqual(comings, ["+Steve", "-Steve"], "told once each, though the list answers repeat the roster");
  await stopServer(s);
  const points = historyOf(s.id).at.length;
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(historyOf(s.id).at.length, points, "nothing measured while stopped");
  stopHistory();
  loadHistory([s.id]);
  assert.equal(historyOf(s.id).at.length, points, "written at the end, read at the next start");
});
