"use strict";

// A folder's content as { relative path: sha256 or "dir" }, for comparing trees byte for byte.

const fs = require("node:fs");
const path = require("node:path");
const crypto = require("node:crypto");

/** @param {string} dir @param {string[]} [leaveOut] names at the top to pass over @returns {Record<string, string>} */
function tree(dir, leaveOut = []) {
  /** @type {Record<string, string>} */
  const out = {};
  /** @param {string} d @param {string} rel */
  const walk = (d, rel) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
      const p = path.join(d, e.name);
      const r = rel ? `${rel}/${e.name}` : e.name;
      if (!rel && leaveOut.includes(e.name)) continue;
      if (e.isDirectory()) {
        out[r + "/"] = "dir";
        walk(p, r);
      } else out[r] = crypto.createHash("sha256").update(fs.readFileSync(p)).digest("hex");
    }
  };
  walk(dir, "");
  return out;
}

module.exports = { tree };
