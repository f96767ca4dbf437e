"use strict";

// Owns writing a file whole or not at all.

const crypto = require("node:crypto");
const { fileOps, whileHeldSync } = require("./file-ops");

/**
 * Writes through a temporary name so a crash never leaves half of the file; the rename
 * waits out a moment's hold by an antivirus or a syncing profile.
 * @param {string} file @param {string | Buffer} data
 */
function writeAtomic(file, data) {
  const tmp = `${file}.tmp-${process.pid}-${crypto.randomBytes(4).toString("hex")}`;
  try {
    fileOps.writeNewSync(tmp, data);
    whileHeldSync(() => fileOps.renameSync(tmp, file));
  } catch (err) {
    try {
      fileOps.unlinkSync(tmp);
    } catch {}
    throw err;
  }
}

module.exports = { writeAtomic };
