"use strict";

// Waiting for a server that was told to stop. A server that keeps printing is saving its
// world and gets all the time it needs; only one that has gone quiet is a question for
// the user, because ending it loses what it has not saved.

/**
 * @typedef {{
 *   exited: Promise<void>,
 *   lastOutputAt: () => number,
 *   quietMs: number,
 *   askToEnd: (signal: AbortSignal) => Promise<boolean>,
 *   end: () => void,
 * }} StopWait
 */

/** @param {Promise<void>} p @param {number} ms */
function endsWithin(p, ms) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), ms);
    p.then(() => {
      clearTimeout(timer);
      resolve(true);
    });
  });
}

/**
 * @param {StopWait} o
 * @returns {Promise<"stopped" | "ended">} "ended" when the user had the process ended
 */
async function waitForStop(o) {
  let askedAt = 0;
  for (;;) {
    const quietSince = Math.max(o.lastOutputAt(), askedAt);
    const left = quietSince + o.quietMs - Date.now();
    if (left > 0) {
      if (await endsWithin(o.exited, left)) return "stopped";
      continue;
    }
    // The question goes away by itself when the server ends while it is asked.
    const dismiss = new AbortController();
    const answer = await Promise.race([o.askToEnd(dismiss.signal), o.exited.then(() => "exited")]);
    dismiss.abort();
    if (answer === "exited") return "stopped";
    if (answer === true) {
      o.end();
      await o.exited;
      return "ended";
    }
    askedAt = Date.now();
  }
}

module.exports = { waitForStop };
