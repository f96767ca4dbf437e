"use strict";

// Owns writing a file whole or not at all.

const fs = require("node:fs");
const crypto = require("node:crypto");

/** Writes through a temporary name so a crash never leaves half of the file. */
/** @param {string} file @param {string | Buffer} data */
function writeAtomic(file, data) {
  const tmp = `${file}.tmp-${process.pid}-${crypto.randomBytes(4).toString("hex")}`;
  try {
    const fd = fs.openSync(tmp, "wx", 0o600);
    try {
      fs.writeFileSync(fd, data);
      fs.fsyncSync(fd);
    } finally {
      fs.closeSync(fd);
    }
    fs.renameSync(tmp, file);
  } catch (err) {
    try {
      fs.unlinkSync(tmp);
    } catch {}
    throw err;
  }
}

module.exports = { writeAtomic };
