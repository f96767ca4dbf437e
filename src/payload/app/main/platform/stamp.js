"use strict";

// Owns the local-time stamp that names backups and files kept aside.

function stamp(date = new Date()) {
  /** @param {number} n */
  const p = (n) => String(n).padStart(2, "0");
  return `${date.getFullYear()}${p(date.getMonth() + 1)}${p(date.getDate())}-${p(date.getHours())}${p(date.getMinutes())}${p(date.getSeconds())}`;
}

module.exports = { stamp };
