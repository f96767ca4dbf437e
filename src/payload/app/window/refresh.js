// Owns the refresh every 2 s, the one ready report after the first good fetch, and running a user's action.

import { el } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { showError } from "./banners.js";
import { state, setState } from "./store.js";
import { render, pollPage } from "./navigation.js";

const REFRESH_MS = 2000;

let readySent = false;
let lostShown = false;
let timer = 0;
/** @type {Promise<void> | null} */
let fetching = null;

async function refresh() {
  try {
    setState(await bridge.call("state"));
  } catch (err) {
    if (!state || !lostShown) showError(`앱 상태를 불러오지 못했습니다. 2초 뒤 다시 시도합니다.\n${messageOf(err)}`);
    lostShown = true;
    return;
  }
  if (lostShown) {
    lostShown = false;
    el("error").hidden = true;
  }
  render();
  await pollPage();
  if (!readySent) {
    // Reported once the page shows real data, so the updater knows the window works.
    readySent = true;
    bridge.call("startupReady").catch(() => {});
  }
}

export function tick() {
  if (!fetching) {
    fetching = refresh().finally(() => {
      fetching = null;
      clearTimeout(timer);
      timer = window.setTimeout(tick, REFRESH_MS);
    });
  }
  return fetching;
}

export async function refreshNow() {
  if (fetching) await fetching;
  clearTimeout(timer);
  await tick();
}

/**
 * Runs one user action with its button held down; a failure shows in plain words.
 * @template T @param {HTMLButtonElement | null} button @param {() => Promise<T>} work @returns {Promise<T | undefined>}
 */
export async function run(button, work) {
  if (button) button.disabled = true;
  el("error").hidden = true;
  try {
    return await work();
  } catch (err) {
    showError(messageOf(err));
    return undefined;
  } finally {
    if (button) button.disabled = false;
    refreshNow();
  }
}
