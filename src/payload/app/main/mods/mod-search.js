"use strict";

// Owns the search as the mods page shows it: what fits the server, and what each result would mean there.

const { LOADER_NAMES } = require("../software/loader-publishers");
const { fitOf, searchForServer } = require("./server-fit");
const { installedMods } = require("./installed-mods");

/** @typedef {import("../servers/settings").Server} Server */

const MAX_QUERY = 100;

/** @param {Server} s @param {{ query?: unknown, offset?: unknown }} v */
async function searchMods(s, v) {
  const fit = fitOf(s);
  const query = typeof v.query === "string" ? v.query.trim().slice(0, MAX_QUERY) : "";
  const offset = Number.isSafeInteger(v.offset) && Number(v.offset) >= 0 ? Number(v.offset) : 0;
  const installed = new Set(installedMods(s).ours.map((m) => m.projectId));
  const { hits, total } = await searchForServer(fit, query, offset);
  return {
    total,
    offset,
    hits: hits.map((p) => ({
      id: p.id,
      slug: p.slug,
      title: p.title,
      description: p.description,
      downloads: p.downloads,
      installed: installed.has(p.id),
      playersToo: p.client_side === "required",
    })),
  };
}

/** What the page says the search is narrowed to, and where the files go. @param {Server} s */
function modsPageFacts(s) {
  let fit;
  try {
    fit = fitOf(s);
  } catch (err) {
    return { unsupported: /** @type {Error} */ (err).message };
  }
  const software = fit.folder === "plugins" ? "Paper" : LOADER_NAMES[/** @type {keyof typeof LOADER_NAMES} */ (s.software)];
  return { ...installedMods(s), software, gameVersion: fit.gameVersion };
}

module.exports = { searchMods, modsPageFacts };
