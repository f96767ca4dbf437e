"use strict";

// The backups, restores, version changes and port openings under way. Quitting, from the window,
// the tray or the end of the Windows session, waits for them: cut short, they leave a world half
// copied, or a mapping made after the quit released the others.

/** @type {Map<Promise<unknown>, string>} */
const running = new Map();

/**
 * Runs `work` as pending work named `label` (what the user is told is being waited for).
 * @template T @param {string} label @param {() => Promise<T>} work @returns {Promise<T>}
 */
function track(label, work) {
  const p = work();
  running.set(p, label);
  const done = () => running.delete(p);
  p.then(done, done);
  return p;
}

/** What is under way now, by name. */
function pendingLabels() {
  return [...new Set(running.values())];
}

/** Resolves once nothing is under way, including work started while waiting. */
async function allDone() {
  while (running.size) await Promise.allSettled([...running.keys()]);
}

module.exports = { track, pendingLabels, allDone };
