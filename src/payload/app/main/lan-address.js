"use strict";

// Owns the computer's addresses in the home network, for friends in the same house.

const os = require("node:os");

/** @param {string} ip */
function isHomeNetwork(ip) {
  const [a, b] = ip.split(".").map(Number);
  return a === 10 || (a === 172 && b >= 16 && b <= 31) || (a === 192 && b === 168);
}

/**
 * The private IPv4 addresses of this computer, the usual home range (192.168.x.x) first.
 * @param {NodeJS.Dict<os.NetworkInterfaceInfo[]>} [interfaces]
 */
function lanAddresses(interfaces = os.networkInterfaces()) {
  const found = [];
  for (const list of Object.values(interfaces)) {
    for (const a of list || []) if (a.family === "IPv4" && !a.internal && isHomeNetwork(a.address)) found.push(a.address);
  }
  const rank = (/** @type {string} */ ip) => (ip.startsWith("192.168.") ? 0 : ip.startsWith("10.") ? 1 : 2);
  return [...new Set(found)].sort((x, y) => rank(x) - rank(y));
}

module.exports = { lanAddresses };
