"use strict";

// Owns which automatic backups go: beyond the newest K, then the oldest while the automatic ones
// together are over the user's cap. The user's own backups, pinned ones and the newest automatic one always stay.

/**
 * Automatic backups are ordered by the list the app appends to as it makes them, not by their
 * dates: a clock set back, or a date taken from a copied folder, would make the new one look oldest.
 * @typedef {{ name: string, bytes: number | null }} BackupInfo
 * @param {BackupInfo[]} backups every complete backup of one server
 * @param {{ keep: number, maxTotalBytes: number, automatic: string[], pinned: Set<string>, made?: string }} rule
 *   automatic oldest first; made is the backup of this run; maxTotalBytes 0 means no cap
 * @returns {string[]} names to delete, oldest first
 */
function backupsToDelete(backups, rule) {
  const bytes = new Map(backups.map((b) => [b.name, b.bytes ?? 0]));
  const newestFirst = rule.automatic.filter((n) => bytes.has(n)).reverse();
  const deletable = (/** @type {string} */ n) => !rule.pinned.has(n) && n !== newestFirst[0] && n !== rule.made;
  const doomed = new Set(newestFirst.filter((n, i) => i >= rule.keep && deletable(n)));
  if (rule.maxTotalBytes > 0) {
    // Only what the retention may delete counts toward the cap.
    let total = 0;
    for (const n of newestFirst) if (!doomed.has(n) && !rule.pinned.has(n)) total += bytes.get(n) ?? 0;
    for (const n of [...newestFirst].reverse()) {
      if (total <= rule.maxTotalBytes) break;
      if (doomed.has(n) || !deletable(n)) continue;
      doomed.add(n);
      total -= bytes.get(n) ?? 0;
    }
  }
  return newestFirst.filter((n) => doomed.has(n)).reverse();
}

module.exports = { backupsToDelete };
