"use strict";

// Makes the app's file operations fail on cue, the way Windows refuses a file that the
// game, a plugin or an antivirus holds, or a full disk refuses a write.

const path = require("node:path");
const { ROOT } = require("./run-app");

const fileOpsModule = require(path.join(ROOT, "src", "payload", "app", "main", "platform", "file-ops.js"));
const { fileOps } = fileOpsModule;

/** The operations that change the disk, in the order a kill can fall between them. */
const CHANGES = ["mkdir", "copyFile", "utimes", "rename", "remove", "writeNewSync", "renameSync", "unlinkSync"];

/** @param {string} code @param {string} op @param {unknown[]} args */
function errnoError(code, op, args) {
  return Object.assign(new Error(`${code}: injected, ${op} '${args[0]}'`), { code, syscall: op, path: args[0] });
}

/**
 * From the `nth` matching call of `op` on, the next `times` calls fail with `code`.
 * @param {import("node:test").TestContext} t
 * @param {keyof typeof fileOps} op
 * @param {{ code: string, nth?: number, times?: number, when?: (...args: any[]) => boolean }} fault
 * @returns {{ failures: number }}
 */
function failOn(t, op, { code, nth = 1, times = Infinity, when = () => true }) {
  const original = /** @type {(...a: any[]) => any} */ (fileOps[op]);
  const seen = { calls: 0, failures: 0 };
  t.mock.method(fileOps, op, (/** @type {any[]} */ ...args) => {
    if (when(...args) && ++seen.calls >= nth && seen.failures < times) {
      seen.failures++;
      const err = errnoError(code, op, args);
      if (op.endsWith("Sync")) throw err;
      return Promise.reject(err);
    }
    return original(...args);
  });
  return seen;
}

module.exports = { fileOps, fileOpsModule, failOn, CHANGES };
