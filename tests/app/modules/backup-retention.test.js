"use strict";

// Which automatic backups the retention deletes.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const { backupsToDelete } = mainModule("worlds/backup-retention.js");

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
    ["keep 1 with the newest pinned elsewhere", { keep: 1, maxTotalBytes: 0, pinned: ["a5"] }, ["a1", "a2", "a3", "a4"]],
  ];
  for (const [what, rule, doomed] of cases) {
    assert.deepEqual(backupsToDelete(backups, { ...rule, automatic, pinned: new Set(rule.pinned) }), doomed, what);
  }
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
