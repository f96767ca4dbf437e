"use strict";

// Tick time read from what the official server answers to `tick query` and Paper to `mspt`,
// as console lines and as the remote console's text, and which command each server gets.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const { tickCommand, parseTickReport } = mainModule("care/tick-reports.js");

test("tick time is read from each version's answer, on the console and over the remote console", () => {
  const cases = [
    // The official server (1.20.3 and later): the rate message carries a line break, so its
    // second line reaches the console without the log prefix.
    [
      "1.20.4, running normally, console",
      "[21:04:11] [Server thread/INFO]: The game is running normally\n[21:04:11] [Server thread/INFO]: Target tick rate: 20.0 per second.\nAverage time per tick: 1.3ms (Target: 50.0ms)\n[21:04:11] [Server thread/INFO]: Percentiles: P50: 1.1ms P95: 2.4ms P99: 5.0ms, sample: 100",
      1.3,
    ],
    [
      "1.21.4, lagging, console",
      "[21:04:11] [Server thread/INFO]: The game is running, but can't keep up with the target tick rate\n[21:04:11] [Server thread/INFO]: Target tick rate: 20.0 per second.\nAverage time per tick: 62.4ms (Target: 50.0ms)\n[21:04:11] [Server thread/INFO]: Percentiles: P50: 60.2ms P95: 81.0ms P99: 95.5ms. Sample: 100",
      62.4,
    ],
    [
      "sprinting, the key's own misspelling",
      "[21:04:11] [Server thread/INFO]: The game is sprinting\n[21:04:11] [Server thread/INFO]: Target tick rate: 20.0 per second (ingored, reference only).\nAverage time per tick: 4.0ms",
      4,
    ],
    ["the second line alone, as the console waits for it", "Average time per tick: 12.0ms (Target: 50.0ms)", 12],
    [
      "remote console: messages joined without a break",
      "The game is running normallyTarget tick rate: 20.0 per second.\nAverage time per tick: 0.8ms (Target: 50.0ms)Percentiles: P50: 0.7ms P95: 1.2ms P99: 2.9ms. Sample: 100",
      0.8,
    ],
    // Paper and its forks: avg/min/max over the last 5 s, 10 s and 1 min; the minute counts.
    [
      "Paper, console",
      "[21:04:11 INFO]: Server tick times (avg/min/max) from last 5s, 10s, 1m:\n[21:04:11 INFO]: ◴ 1.2/0.9/3.4, 1.3/0.9/4.0, 2.1/0.8/12.5",
      2.1,
    ],
    ["Paper, the second line alone", "[21:04:11 INFO]: ◴ 48.0/31.2/120.4, 51.7/31.2/130.0, 55.3/30.1/210.9", 55.3],
    [
      "Paper, remote console with colour codes",
      "§6Server tick times §e(§7avg§e/§7min§e/§7max§e)§6 from last 5s§7,§6 10s§7,§6 1m§e:\n§6◴ §a3.1§7/§a1.0§7/§e44.0§e, §a3.0§7/§a1.0§7/§e44.0§e, §c50.6§7/§a0.9§7/§c210.0",
      50.6,
    ],
    ["Paper, joined without a break", "Server tick times (avg/min/max) from last 5s, 10s, 1m:◴ 4.5/1.2/8.3, 4.4/1.2/8.3, 4.9/1.1/9.0", 4.9],
    ["Paper on a German system", "[21:04:11 INFO]: ◴ 12,3/8,1/30,2, 11,9/7,7/30,2, 14,0/6,5/55,1", 14],
    [
      "a fork with more windows and per-world lines",
      "Server tick times (avg/min/max) from last 1s, 5s, 10s, 30s, 1m:\n◴ 1.0/1.0/1.0, 2.0/1.0/3.0, 2.0/1.0/3.0, 2.5/1.0/3.0, 3.3/1.0/9.9, \n\nWorld tick times (avg/min/max) from last 1s, 5s, 10s, 30s, 1m:\n◴ world: 0.5/0.1/0.9, 0.5/0.1/0.9, 0.5/0.1/0.9, 0.5/0.1/0.9, 0.7/0.1/0.9, ",
      3.3,
    ],
    // No tick time at all.
    ["a version without the command", "[21:04:11] [Server thread/INFO]: Unknown or incomplete command, see below for error", null],
    ["an old Paper", '[21:04:11 INFO]: Unknown command. Type "/help" for help.', null],
    ["the remote console's empty answer", "", null],
    ["a player's chat about it", "[21:04:11] [Server thread/INFO]: <Steve> ◴ lag", null],
  ];
  for (const [what, text, expected] of cases) assert.equal(parseTickReport(text), expected, what);
});

test("Paper gets mspt, the official server tick query from 1.20.3 on, older and unknown ones nothing", () => {
  const cases = [
    ["paper", "1.16.5", "mspt"],
    ["paper", "1.21.4", "mspt"],
    ["vanilla", "1.20.2", null],
    ["vanilla", "1.20.3", "tick query"],
    ["vanilla", "1.21", "tick query"],
    ["vanilla", "1.8.9", null],
    ["vanilla", "26.1", "tick query"],
    ["vanilla", "23w42a", null],
    ["vanilla", "23w43a", "tick query"],
    ["custom", "", null],
  ];
  for (const [software, gameVersion, expected] of cases) assert.equal(tickCommand({ software, gameVersion }), expected, `${software} ${gameVersion}`);
});
