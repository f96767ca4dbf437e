"use strict";

// Polls until a check gives something, or fails naming what it waited for.

const delay = (ms) => new Promise((r) => setTimeout(r, ms));

/** @param {string} what @param {() => any} check @param {number} [ms] */
async function waitFor(what, check, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await delay(50);
  }
}

module.exports = { waitFor };
