"use strict";

// Which automatic backups the retention deletes.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const { backupsToDelete } = mainModule("backup-retention.js");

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
const automatic = new Set(["a1", "a2", "a3", "a4", "a5"]);

test("retention keeps the newest K, the pinned, the user's own and the newest, and respects the size cap", () => {
  const cases = [
    ["keep 3", { keep: 3, maxTotalBytes: 0, pinned: [] }, ["a1", "a2"]],
    ["keep 3 with an old one pinned", { keep: 3, maxTotalBytes: 0, pinned: ["a1"] }, ["a2"]],
    ["keep more than there are", { keep: 10, maxTotalBytes: 0, pinned: [] }, []],
    ["a cap of 350 MB takes the oldest automatic first, never the user's own", { keep: 10, maxTotalBytes: 350 * MB, pinned: [] }, ["a1", "a2", "a3"]],
    ["the cap and keep together", { keep: 4, maxTotalBytes: 450 * MB, pinned: [] }, ["a1", "a2"]],
    ["a cap nothing can meet stops at the newest and the pinned", { keep: 10, maxTotalBytes: 1, pinned: ["a3"] }, ["a1", "a2", "a4"]],
    ["keep 1 with the newest pinned elsewhere", { keep: 1, maxTotalBytes: 0, pinned: ["a5"] }, ["a1", "a2", "a3", "a4"]],
  ];
  for (const [what, rule, doomed] of cases) {
    assert.deepEqual(backupsToDelete(backups, { ...rule, automatic, pinned: new Set(rule.pinned) }), doomed, what);
  }
});

test("the newest good backup stays even when it is automatic and beyond every rule", () => {
  const only = [{ name: "a9", createdAt: "2030-01-02T00:00:00Z", bytes: 900 * MB }];
  assert.deepEqual(backupsToDelete(only, { keep: 1, maxTotalBytes: 1, automatic: new Set(["a9"]), pinned: new Set() }), []);
  const newestManual = [...backups, { name: "m2", createdAt: "2030-01-03T00:00:00Z", bytes: 1 }];
  assert.deepEqual(backupsToDelete(newestManual, { keep: 1, maxTotalBytes: 0, automatic, pinned: new Set() }), ["a1", "a2", "a3", "a4"]);
});
