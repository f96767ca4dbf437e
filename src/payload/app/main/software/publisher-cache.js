"use strict";

// Owns keeping what the publishers answered for a while, so lists are not fetched at every look.

const { limits } = require("../platform/limits");

/** @type {Map<string, { at: number, value: any }>} */
const publisherCache = new Map();

/** @param {string} key @param {() => Promise<any>} load */
async function cached(key, load) {
  const hit = publisherCache.get(key);
  if (hit && Date.now() - hit.at < limits.versionCacheMs) return hit.value;
  const value = await load();
  publisherCache.set(key, { at: Date.now(), value });
  return value;
}

module.exports = { cached };
