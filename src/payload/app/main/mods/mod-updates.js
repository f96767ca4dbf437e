"use strict";

// Owns finding, for what was installed from Modrinth, a newer version that fits the server.

const { fitOf, newestFitting } = require("./server-fit");
const { installedMods } = require("./installed-mods");

/** @typedef {import("../servers/settings").Server} Server */

// A folder of many mods would otherwise open dozens of connections at once.
const AT_ONCE = 4;

/** The version number of each update, by project id. @param {Server} s @returns {Promise<Record<string, string>>} */
async function modUpdates(s) {
  const fit = fitOf(s);
  const { ours } = installedMods(s);
  /** @type {Record<string, string>} */
  const found = {};
  for (let i = 0; i < ours.length; i += AT_ONCE) {
    await Promise.all(
      ours.slice(i, i + AT_ONCE).map(async (m) => {
        const newest = await newestFitting(m.projectId, fit);
        if (newest && newest.id !== m.versionId) found[m.projectId] = newest.version_number;
      }),
    );
  }
  return found;
}

module.exports = { modUpdates };
