// Owns the game and loader versions each publisher offers, fetched once and shown in the version lists of two pages.

import { selectEl, h } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { showError } from "./banners.js";

export const LOADERS = ["fabric", "neoforge", "forge"];

/** @type {Record<string, { versions: string[], latest: string }>} */
const versionCache = {};
/** @type {Record<string, string>} what each list last asked for, so that a slow answer for another is not shown */
const wanted = {};

/** @param {string} software @param {string} selectId @param {boolean} [force] @param {string} [prefer] shown chosen when listed */
export function ensureVersions(software, selectId, force = false, prefer = "") {
  return loadInto(software, selectId, () => bridge.call("versions", { software }), force, prefer);
}

/** @typedef {{ game: string, loader: string }} VersionSelects the ids of a page's game and loader version lists */

/**
 * The game versions of the software, then for a mod loader its versions for the game version chosen.
 * @param {string} software @param {VersionSelects} selects
 * @param {{ force?: boolean, current?: { gameVersion?: string, loaderVersion?: string } }} [how] current: the versions shown chosen when listed
 */
export async function ensureVersionLists(software, selects, { force = false, current = {} } = {}) {
  await ensureVersions(software, selects.game, force, current.gameVersion);
  await ensureLoaderVersionsFor(software, selects, force, current.loaderVersion);
}

/**
 * A mod loader's versions for the game version chosen in its page's list; nothing for other software.
 * @param {string} software @param {VersionSelects} selects @param {boolean} [force] @param {string} [prefer]
 */
export async function ensureLoaderVersionsFor(software, selects, force = false, prefer = "") {
  const gameVersion = selectEl(selects.game).value;
  if (!LOADERS.includes(software) || !gameVersion) return;
  await loadInto(`${software} ${gameVersion}`, selects.loader, () => bridge.call("loaderVersions", { software, gameVersion }), force, prefer);
}

/**
 * Fills a select from the cache, or from the app when not cached or forced, unless the list was asked for another meanwhile.
 * @param {string} key @param {string} selectId @param {() => Promise<{ versions: string[], latest: string }>} load @param {boolean} force @param {string} prefer
 */
async function loadInto(key, selectId, load, force, prefer) {
  const sel = selectEl(selectId);
  wanted[selectId] = key;
  if (!force && versionCache[key]) {
    fillVersions(sel, versionCache[key], prefer);
    return;
  }
  sel.replaceChildren(h("option", { value: "", text: "버전 목록을 받는 중…" }));
  sel.disabled = true;
  try {
    const list = await load();
    versionCache[key] = list;
    if (wanted[selectId] === key) fillVersions(sel, list, prefer);
  } catch (err) {
    sel.replaceChildren(h("option", { value: "", text: "버전 목록을 받지 못했습니다" }));
    showError(messageOf(err));
  } finally {
    sel.disabled = false;
  }
}

/** @param {HTMLSelectElement} sel @param {{ versions: string[], latest: string }} list @param {string} prefer */
function fillVersions(sel, list, prefer) {
  const keep = sel.value;
  sel.replaceChildren(...list.versions.map((v) => h("option", { value: v, text: v === list.latest ? `${v} (최신)` : v })));
  sel.value = [prefer, keep].find((v) => v && list.versions.includes(v)) ?? (list.latest || list.versions[0] || "");
}

/**
 * Whether a release comes before another (1.20.6 before 1.21, 1.21.4 before 26.1); a snapshot or an unknown name is never called older.
 * @param {string} version @param {string} than
 */
export function isOlderVersion(version, than) {
  const release = /^\d+(\.\d+)*$/;
  if (!release.test(version) || !release.test(than)) return false;
  const a = version.split(".").map(Number);
  const b = than.split(".").map(Number);
  for (let i = 0; i < Math.max(a.length, b.length); i++) if ((a[i] || 0) !== (b[i] || 0)) return (a[i] || 0) < (b[i] || 0);
  return false;
}
