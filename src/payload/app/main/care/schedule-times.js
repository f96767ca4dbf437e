"use strict";

// Owns the arithmetic of repeating times on the PC's local clock: the next "every day at 04:00"
// or "every N minutes" after a moment.

const MINUTE_MS = 60 * 1000;

/** "HH:MM" as minutes after midnight, or null. @param {unknown} text */
function minutesOfDay(text) {
  const m = typeof text === "string" ? /^([01]\d|2[0-3]):([0-5]\d)$/.exec(text) : null;
  return m ? Number(m[1]) * 60 + Number(m[2]) : null;
}

/**
 * The first local time of day `hhmm` strictly after `after`; on a day the clock changes for
 * daylight saving it is the same wall-clock time.
 * @param {string} hhmm @param {number} after ms
 */
function nextDailyAt(hhmm, after) {
  const minutes = /** @type {number} */ (minutesOfDay(hhmm));
  const d = new Date(after);
  d.setHours(Math.floor(minutes / 60), minutes % 60, 0, 0);
  while (d.getTime() <= after) d.setDate(d.getDate() + 1);
  return d.getTime();
}

/**
 * The next time on a grid of `everyMs` from `from` strictly after `after`: times missed while
 * the PC slept fold into the next one.
 * @param {number} from @param {number} everyMs @param {number} after
 */
function nextOnGrid(from, everyMs, after) {
  if (after < from) return from;
  return from + (Math.floor((after - from) / everyMs) + 1) * everyMs;
}

module.exports = { MINUTE_MS, minutesOfDay, nextDailyAt, nextOnGrid };
