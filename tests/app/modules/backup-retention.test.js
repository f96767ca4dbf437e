"use strict";

// Which automatic backups the retention deletes.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const { backupsToDelete, retentionPlan } = mainModule("worlds/backup-retention.js");

const MB = 1024 * 1024;
/** Backups a1..a5 are automatic (a5 newest), m1 the user's own, all 100 MB unless said. */
const backups = [
  { name: "a1", createdAt: "2030-01-01T01:00:00Z", bytes: 100 * MB },
  { name: "m1", createdAt: "2030-01-01T02:00:00Z", bytes: 100 * MB },
  { name: "a2", createdAt: "2030-01-01T03:00:00Z", bytes: 100 * MB },
  { name: "a3", createdAt: "2030-01-01T04:00:00Z", bytes: 100 * MB },
  { name: "a4", createdAt: "2030-01-01T05:00:00Z", bytes: 100 * MB },
  { name: "a5", createdAt: "2030-01-01T06:00:00Z", bytes: 100 * MB },
];
const automatic = ["a1", "a2", "a3", "a4", "a5"];

test("retention keeps the newest K, the pinned, the user's own and the newest, and respects the size cap", () => {
  const cases = [
    ["keep 3", { keep: 3, maxTotalBytes: 0, pinned: [] }, ["a1", "a2"]],
    ["keep 3 with an old one pinned", { keep: 3, maxTotalBytes: 0, pinned: ["a1"] }, ["a2"]],
    ["keep more than there are", { keep: 10, maxTotalBytes: 0, pinned: [] }, []],
    ["a cap of 250 MB takes the oldest automatic first and counts only automatic ones", { keep: 10, maxTotalBytes: 250 * MB, pinned: [] }, ["a1", "a2", "a3"]],
    ["the cap and keep together", { keep: 4, maxTotalBytes: 350 * MB, pinned: [] }, ["a1", "a2"]],
    ["a cap nothing can meet stops at the newest and the pinned", { keep: 10, maxTotalBytes: 1, pinned: ["a3"] }, ["a1", "a2", "a4"]],
    ["a pinned newest does not count toward keep 1", { keep: 1, maxTotalBytes: 0, pinned: ["a5"] }, ["a1", "a2", "a3"]],
  ];
  for (const [what, rule, doomed] of cases) {
    assert.deepEqual(backupsToDelete(backups, { keepDays: 0, keepWeeks: 0, ...rule, automatic, pinned: new Set(rule.pinned) }), doomed, what);
  }
});

test("beyond the newest K, the newest backup of each of the latest D days and W weeks that have backups stays", () => {
  // Every 6 hours (local time) from Monday 2030-01-07 for three weeks, oldest first.
  const sixHourly = Array.from({ length: 84 }, (_, i) => {
    const at = new Date(2030, 0, 7, 3 + i * 6);
    return { name: `a${String(i).padStart(2, "0")}`, createdAt: at.toISOString(), bytes: 100 * MB, at };
  });
  const names = sixHourly.map((b) => b.name);
  const rule = { keep: 4, keepDays: 3, keepWeeks: 3, maxTotalBytes: 0, automatic: names, pinned: new Set(["a01"]) };
  const fate = retentionPlan(sixHourly, rule);
  const kept = (/** @type {string} */ why) => [...fate].filter(([, f]) => f === why).map(([n]) => n);
  assert.deepEqual(kept("newest"), ["a83", "a82", "a81", "a80"], "the newest four: the last day, Sunday 27 January");
  // Saturday and Friday have their newest (21:00) kept; Sunday's is among the newest four.
  assert.deepEqual(kept("daily"), ["a79", "a75"]);
  // The third week is Sunday's; the second and first weeks keep their Sunday 21:00 backup.
  assert.deepEqual(kept("weekly"), ["a55", "a27"]);
  assert.deepEqual(kept("pinned"), ["a01"], "a pinned one neither counts nor goes");
  const doomed = backupsToDelete(sixHourly, rule);
  assert.equal(doomed.length, 84 - 4 - 2 - 2 - 1);
  assert.equal(doomed[0], "a00", "oldest first");
  assert.ok(!doomed.includes("a01"));
});

test("automatic backups are ordered as the app made them, whatever their dates say", () => {
  // The clock was set back before a6, or its date fell back to an old folder time.
  const withBackdated = [...backups, { name: "a6", createdAt: "2029-06-01T00:00:00Z", bytes: 100 * MB }];
  const order = [...automatic, "a6"];
  assert.deepEqual(backupsToDelete(withBackdated, { keep: 2, maxTotalBytes: 0, automatic: order, pinned: new Set() }), ["a1", "a2", "a3", "a4"]);
  assert.deepEqual(backupsToDelete(withBackdated, { keep: 10, maxTotalBytes: 150 * MB, automatic: order, pinned: new Set() }), ["a1", "a2", "a3", "a4", "a5"]);
  // A backup of this run that another run's name followed in the list stays too.
  assert.deepEqual(backupsToDelete(withBackdated, { keep: 1, maxTotalBytes: 0, automatic: order, pinned: new Set(), made: "a5" }), ["a1", "a2", "a3", "a4"]);
});

test("the user's own, pinned and before-restore backups do not count toward the cap, and the newest automatic one stays", () => {
  const big = [
    { name: "m-huge", createdAt: "2030-01-01T00:00:00Z", bytes: 5000 * MB },
    { name: "before-restore", createdAt: "2030-01-01T00:30:00Z", bytes: 5000 * MB },
    ...backups,
    { name: "m-newest", createdAt: "2030-01-02T00:00:00Z", bytes: 1 },
  ];
  const cases = [
    ["a cap the automatic ones fit leaves them all", { keep: 10, maxTotalBytes: 500 * MB, pinned: ["m-huge"] }, []],
    ["a pinned automatic one is outside the cap", { keep: 10, maxTotalBytes: 300 * MB, pinned: ["a1"] }, ["a2"]],
    ["a tiny cap still keeps the newest automatic one, though the newest backup is the user's", { keep: 10, maxTotalBytes: 1, pinned: [] }, ["a1", "a2", "a3", "a4"]],
    ["keep 1 with the newest backup the user's", { keep: 1, maxTotalBytes: 0, pinned: [] }, ["a1", "a2", "a3", "a4"]],
  ];
  for (const [what, rule, doomed] of cases) {
    assert.deepEqual(backupsToDelete(big, { ...rule, automatic, pinned: new Set(rule.pinned) }), doomed, what);
  }
});

test("the only automatic backup stays even beyond every rule, and names no longer on disk are passed over", () => {
  const only = [{ name: "a9", createdAt: "2030-01-02T00:00:00Z", bytes: 900 * MB }];
  assert.deepEqual(backupsToDelete(only, { keep: 1, maxTotalBytes: 1, automatic: ["a9"], pinned: new Set() }), []);
  assert.deepEqual(backupsToDelete(backups, { keep: 1, maxTotalBytes: 0, automatic: [...automatic, "deleted-by-hand"], pinned: new Set() }), ["a1", "a2", "a3", "a4"]);
});
