"use strict";

// Owns which automatic backups stay: the newest K, one a day on the latest D days and one a week in
// the latest W weeks that have backups, then the oldest go while the automatic ones together are over
// the user's cap. The user's own backups and pinned ones neither count nor go; the newest automatic one always stays.

/**
 * @typedef {{ name: string, bytes: number | null, createdAt?: string }} BackupInfo
 * @typedef {{ keep: number, keepDays: number, keepWeeks: number, maxTotalBytes: number, automatic: string[], pinned: Set<string>, made?: string }} RetentionRule
 *   automatic oldest first; made is the backup of this run; maxTotalBytes 0 means no cap
 * @typedef {"newest" | "daily" | "weekly" | "pinned" | "cap" | "expired"} Fate
 */

/** The local calendar day of a backup. @param {Date} d */
const dayOf = (d) => `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;

/** The local week of a backup, named by its Monday. @param {Date} d */
const weekOf = (d) => dayOf(new Date(d.getFullYear(), d.getMonth(), d.getDate() - ((d.getDay() + 6) % 7)));

/**
 * What the rule does with each automatic backup: why it stays, or why it goes ("cap", "expired").
 * Automatic backups are ordered by the list the app appends to as it makes them, not by their
 * dates: a clock set back, or a date taken from a copied folder, would make the new one look oldest;
 * dates only sort them into days and weeks.
 * @param {BackupInfo[]} backups every complete backup of one server @param {RetentionRule} rule
 * @returns {Map<string, Fate>} by name, newest first
 */
function retentionPlan(backups, rule) {
  const byName = new Map(backups.map((b) => [b.name, b]));
  const newestFirst = rule.automatic.filter((n) => byName.has(n)).reverse();
  /** @type {Map<string, Fate>} */
  const fate = new Map();
  const counted = newestFirst.filter((n) => !rule.pinned.has(n));
  const days = new Set();
  const weeks = new Set();
  for (const [i, n] of counted.entries()) {
    const at = new Date(byName.get(n)?.createdAt ?? NaN);
    const dated = !Number.isNaN(at.getTime());
    const day = dated ? dayOf(at) : null;
    const week = dated ? weekOf(at) : null;
    if (i < rule.keep || n === newestFirst[0] || n === rule.made) fate.set(n, "newest");
    else if (day !== null && !days.has(day) && days.size < rule.keepDays) fate.set(n, "daily");
    else if (week !== null && !weeks.has(week) && weeks.size < rule.keepWeeks) fate.set(n, "weekly");
    else fate.set(n, "expired");
    if (day !== null) days.add(day);
    if (week !== null) weeks.add(week);
  }
  for (const n of newestFirst) if (rule.pinned.has(n)) fate.set(n, "pinned");
  if (rule.maxTotalBytes > 0) {
    const bytes = (/** @type {string} */ n) => byName.get(n)?.bytes ?? 0;
    let total = 0;
    for (const n of counted) if (fate.get(n) !== "expired") total += bytes(n);
    for (const n of [...counted].reverse()) {
      if (total <= rule.maxTotalBytes) break;
      if (fate.get(n) === "expired" || n === newestFirst[0] || n === rule.made) continue;
      fate.set(n, "cap");
      total -= bytes(n);
    }
  }
  return new Map(newestFirst.map((n) => [n, /** @type {Fate} */ (fate.get(n))]));
}

/**
 * @param {BackupInfo[]} backups @param {RetentionRule} rule
 * @returns {string[]} names to delete, oldest first
 */
function backupsToDelete(backups, rule) {
  const fate = retentionPlan(backups, rule);
  return [...fate.keys()].filter((n) => fate.get(n) === "expired" || fate.get(n) === "cap").reverse();
}

module.exports = { retentionPlan, backupsToDelete };
