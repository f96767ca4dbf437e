"use strict";

// Run as a child: restores a backup and ends its own process the hard way just before the
// n-th change to the disk, as Task Manager or a crash ends the app. Prints "done" when the
// restore completed before that point.
// Usage: node restore-until-killed.js JOB_JSON N

const path = require("node:path");
const { fileOps, CHANGES } = require("./file-faults");
const { ROOT } = require("./run-app");

const { restoreBackup } = require(path.join(ROOT, "src", "payload", "app", "main", "worlds", "world-restore.js"));

const job = JSON.parse(process.argv[2]);
const killAt = Number(process.argv[3]);
let changes = 0;
for (const op of CHANGES) {
  const original = /** @type {(...a: any[]) => any} */ (/** @type {any} */ (fileOps)[op]);
  /** @type {any} */ (fileOps)[op] = (/** @type {any[]} */ ...args) => {
    if (++changes === killAt) process.kill(process.pid, "SIGKILL");
    return original(...args);
  };
}
restoreBackup(job).then(() => process.stdout.write("done"));
