// Owns the game and loader versions each publisher offers, fetched once and shown in the version lists of two pages.

import { selectEl, h } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { showError } from "./banners.js";
import { selectedSoftware } from "./create-page.js";

/** @type {Record<string, { versions: string[], latest: string }>} */
const versionCache = {};

/** @param {string} software @param {string} selectId @param {boolean} [force] */
export function ensureVersions(software, selectId, force = false) {
  const stillWanted = () => (selectId === "create-version" ? selectedSoftware() === software : selectEl("version-software").value === software);
  return loadInto(software, selectEl(selectId), () => bridge.call("versions", { software }), stillWanted, force);
}

/**
 * A mod loader's versions for a game version, into the select `selectId`.
 * @param {string} software @param {string} gameVersion @param {string} selectId @param {boolean} [force]
 */
export function ensureLoaderVersions(software, gameVersion, selectId, force = false) {
  const stillWanted = () => selectedSoftware() === software && selectEl("create-version").value === gameVersion;
  return loadInto(`${software} ${gameVersion}`, selectEl(selectId), () => bridge.call("loaderVersions", { software, gameVersion }), stillWanted, force);
}

/**
 * Fills a select from the cache, or from the app when not cached or forced, unless the user moved on meanwhile.
 * @param {string} key @param {HTMLSelectElement} sel @param {() => Promise<{ versions: string[], latest: string }>} load
 * @param {() => boolean} stillWanted @param {boolean} force
 */
async function loadInto(key, sel, load, stillWanted, force) {
  if (!force && versionCache[key]) {
    fillVersions(sel, versionCache[key]);
    return;
  }
  sel.replaceChildren(h("option", { value: "", text: "버전 목록을 받는 중…" }));
  sel.disabled = true;
  try {
    const list = await load();
    versionCache[key] = list;
    if (stillWanted()) fillVersions(sel, list);
  } catch (err) {
    sel.replaceChildren(h("option", { value: "", text: "버전 목록을 받지 못했습니다" }));
    showError(messageOf(err));
  } finally {
    sel.disabled = false;
  }
}

/** @param {HTMLSelectElement} sel @param {{ versions: string[], latest: string }} list */
function fillVersions(sel, list) {
  const keep = sel.value;
  sel.replaceChildren(...list.versions.map((v) => h("option", { value: v, text: v === list.latest ? `${v} (최신)` : v })));
  sel.value = list.versions.includes(keep) ? keep : list.latest || list.versions[0] || "";
}
