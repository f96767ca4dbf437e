"use strict";

// Owns which automatic backups go: beyond the newest K, then the oldest while the total is over the
// user's cap. The user's own backups, pinned ones and the newest good backup always stay.

/**
 * @typedef {{ name: string, createdAt: string, bytes: number | null }} BackupInfo
 * @param {BackupInfo[]} backups every complete backup of one server
 * @param {{ keep: number, maxTotalBytes: number, automatic: Set<string>, pinned: Set<string> }} rule maxTotalBytes 0 means no cap
 * @returns {string[]} names to delete, oldest first
 */
function backupsToDelete(backups, rule) {
  const newestFirst = [...backups].sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0));
  const newest = newestFirst[0]?.name;
  const deletable = (/** @type {BackupInfo} */ b) => rule.automatic.has(b.name) && !rule.pinned.has(b.name) && b.name !== newest;
  const doomed = new Set();
  let autoSeen = 0;
  for (const b of newestFirst) {
    if (!rule.automatic.has(b.name)) continue;
    autoSeen++;
    if (autoSeen > rule.keep && deletable(b)) doomed.add(b.name);
  }
  if (rule.maxTotalBytes > 0) {
    let total = 0;
    for (const b of newestFirst) if (!doomed.has(b.name)) total += b.bytes ?? 0;
    for (const b of [...newestFirst].reverse()) {
      if (total <= rule.maxTotalBytes) break;
      if (doomed.has(b.name) || !deletable(b)) continue;
      doomed.add(b.name);
      total -= b.bytes ?? 0;
    }
  }
  return newestFirst.filter((b) => doomed.has(b.name)).reverse().map((b) => b.name);
}

module.exports = { backupsToDelete };
