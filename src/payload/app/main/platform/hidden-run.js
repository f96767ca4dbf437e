"use strict";

// Owns running a helper program hidden, without a shell, bounded in time.

const childProcess = require("node:child_process");

/**
 * Runs a program hidden, without a shell, and gives its exit code and output.
 * @param {string} file @param {string[]} args @param {number} ms @param {BufferEncoding} encoding
 * @param {{ cwd?: string, signal?: AbortSignal }} [where] its working folder, and a signal that ends it
 * @returns {Promise<{ code: number | null, stdout: string, stderr: string, timedOut: boolean }>}
 */
function runHidden(file, args, ms, encoding, where = {}) {
  return new Promise((resolve, reject) => {
    const proc = childProcess.spawn(file, args, { cwd: where.cwd, signal: where.signal, windowsHide: true, shell: false, stdio: ["ignore", "pipe", "pipe"] });
    /** @type {Buffer[]} */ const out = [];
    /** @type {Buffer[]} */ const err = [];
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      proc.kill();
    }, ms);
    proc.stdout?.on("data", (c) => out.push(c));
    proc.stderr?.on("data", (c) => err.push(c));
    proc.once("error", (e) => {
      clearTimeout(timer);
      reject(e);
    });
    proc.once("close", (code) => {
      clearTimeout(timer);
      const text = (/** @type {Buffer[]} */ b) => Buffer.concat(b).toString(encoding).replace(/^\uFEFF/, "").trim();
      resolve({ code, stdout: text(out), stderr: text(err), timedOut });
    });
  });
}

module.exports = { runHidden };
