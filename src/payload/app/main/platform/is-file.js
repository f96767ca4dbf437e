"use strict";

// Owns the one question asked of paths everywhere: is there a regular file (links followed)?

const fs = require("node:fs");

/** @param {string} file */
function isFile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

module.exports = { isFile };
