// Owns the game versions each publisher offers, fetched once and shown in the version lists of two pages.

import { selectEl, h } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { showError } from "./banners.js";

/** @type {Record<string, { versions: string[], latest: string }>} */
const versionCache = {};
/** @type {Record<string, string>} the software each list last asked for, so that a slow answer for another is not shown */
const wanted = {};

/** @param {string} software @param {string} selectId @param {boolean} [force] */
export async function ensureVersions(software, selectId, force = false) {
  const sel = selectEl(selectId);
  wanted[selectId] = software;
  if (!force && versionCache[software]) {
    fillVersions(sel, versionCache[software]);
    return;
  }
  sel.replaceChildren(h("option", { value: "", text: "버전 목록을 받는 중…" }));
  sel.disabled = true;
  try {
    const list = await bridge.call("versions", { software });
    versionCache[software] = list;
    if (wanted[selectId] === software) fillVersions(sel, list);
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
