"use strict";

// Owns the one question asked of paths everywhere: is there a regular file (links followed)?

const fs = require("node:fs");
const fsp = require("node:fs/promises");

/** @param {string} file */
function isFile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

/** The same without blocking: a folder on a drive that sleeps or is gone keeps only this call waiting. @param {string} file */
async function isFileAsync(file) {
  try {
    return (await fsp.stat(file)).isFile();
  } catch {
    return false;
  }
}

module.exports = { isFile, isFileAsync };
