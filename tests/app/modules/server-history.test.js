"use strict";

// The last day of each server's measurements: bounded over a week of minutes, kept across a
// restart of the app in a small file, and a damaged file or a server taken off the list forgotten.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const ROOT = fs.mkdtempSync(path.join(os.tmpdir(), "wb-history-"));
process.env.WB_USER_DATA = path.join(ROOT, "userData");

const { mainModule } = require("./main-module");
const { loadHistory, recordPoint, historyOf, forgetHistory, saveHistory } = mainModule("care/server-history.js");

const MINUTE = 60 * 1000;
const DAY = 24 * 60 * MINUTE;
const FILE = path.join(ROOT, "userData", "server-history.json");

test("a week of one point a minute keeps only the last day, in memory and in the file", (t) => {
  t.mock.timers.enable({ apis: ["Date"], now: new Date("2030-01-01T00:00:00Z") });
  const start = Date.now();
  for (let minute = 0; minute < 7 * 24 * 60; minute++) {
    t.mock.timers.setTime(start + minute * MINUTE);
    for (const id of ["a", "b"]) recordPoint(id, { at: Date.now(), tickMs: minute % 50, memoryMb: 1024, players: minute % 3 });
  }
  for (const id of ["a", "b"]) {
    const h = historyOf(id);
    assert.equal(h.at.length, 24 * 60 + 1, "a day and the minute it ends on");
    assert.ok(h.at[0] >= Date.now() - DAY);
    assert.equal(h.at.at(-1), Date.now());
  }
  saveHistory();
  const bytes = fs.statSync(FILE).size;
  assert.ok(bytes < 200 * 1024, `two servers' day is ${bytes} bytes`);

  // Timer drift may add a point or two a minute apart; the count stays bounded anyway.
  for (let i = 0; i < 5000; i++) recordPoint("a", { at: Date.now(), tickMs: 1, memoryMb: 1, players: 0 });
  assert.ok(historyOf("a").at.length <= 24 * 60 + 10);
});

test("the history comes back after a restart for the servers still listed; a damaged file gives none", (t) => {
  t.mock.timers.enable({ apis: ["Date"], now: new Date("2030-02-01T00:00:00Z") });
  forgetHistory("a");
  forgetHistory("b");
  recordPoint("kept", { at: Date.now() - MINUTE, tickMs: 62.4, memoryMb: 2048, players: 2 });
  recordPoint("kept", { at: Date.now(), tickMs: null, memoryMb: null, players: 0 });
  recordPoint("removed", { at: Date.now(), tickMs: 1, memoryMb: 1, players: 1 });
  saveHistory();
  const before = historyOf("kept");

  loadHistory(["kept"]);
  assert.deepEqual(historyOf("kept"), before);
  assert.deepEqual(historyOf("removed").at, [], "a server no longer listed");

  // A day later the file's points are all too old.
  t.mock.timers.setTime(Date.now() + DAY + MINUTE);
  loadHistory(["kept"]);
  assert.deepEqual(historyOf("kept").at, []);

  const now = Date.now();
  const damaged = [
    ["{", []],
    ["null", []],
    ['{"servers":{"kept":"x"}}', []],
    // Only the point with a time stays, and only its sound numbers.
    [`{"servers":{"kept":[["x"],[${now},"fast",-5,3]]}}`, [{ at: now, tickMs: null, memoryMb: null, players: 3 }]],
  ];
  for (const [text, points] of damaged) {
    fs.writeFileSync(FILE, text);
    loadHistory(["kept"]);
    const h = historyOf("kept");
    assert.deepEqual(h.at.map((at, i) => ({ at, tickMs: h.tickMs[i], memoryMb: h.memoryMb[i], players: h.players[i] })), points, text);
  }
});
