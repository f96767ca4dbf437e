"use strict";

// Restoring a backup so that the server's folder is always whole, old or new: the backup is
// copied beside the folder first and swapped in by renames, and a journal lets the next
// start finish or undo a restore that an ended app left halfway.

const path = require("node:path");
const { fileOps, renameFolder } = require("../platform/file-ops");
const { writeAtomic } = require("../platform/atomic-write");
const { copyTree } = require("./tree-copy");
const { describeFsError } = require("../platform/error-text");

const JOURNAL = "restoring.json";

/**
 * Every name a restore touches, fixed before it begins.
 * @typedef {{
 *   backup: string, folder: string, staging: string, previous: string, aside: string,
 *   hadFolder: boolean, copied: boolean,
 * }} Journal
 */

/** @param {string} p */
async function exists(p) {
  try {
    await fileOps.lstat(p);
    return true;
  } catch (err) {
    if (/** @type {any} */ (err).code === "ENOENT") return false;
    throw err;
  }
}

/** @param {string} backupDir @param {Journal} journal */
function writeJournal(backupDir, journal) {
  writeAtomic(path.join(backupDir, JOURNAL), JSON.stringify(journal, null, 2));
}

/** @param {string} backupDir */
function removeJournal(backupDir) {
  fileOps.unlinkSync(path.join(backupDir, JOURNAL));
}

/**
 * Files the state before a restore away as a backup; where that cannot be done (another
 * drive, a held file) it stays beside the server's folder.
 * @param {string} previous @param {string} aside @returns {Promise<string>} where it is
 */
async function keepAside(previous, aside) {
  try {
    await renameFolder(previous, aside);
    return aside;
  } catch (err) {
    if (/** @type {any} */ (err).code !== "EXDEV") return previous;
  }
  try {
    await copyTree(previous, aside);
  } catch {
    await fileOps.remove(aside).catch(() => {});
    return previous;
  }
  await fileOps.remove(previous).catch(() => {});
  return aside;
}

/**
 * @typedef {{
 *   folder: string, backupDir: string, source: string, backup: string, asideName: string, stamp: string,
 *   copyOut?: (to: string) => Promise<unknown>,
 * }} RestoreJob
 * copyOut copies the backup into the new folder it is given, refusing a backup that is not as it was made
 */

/**
 * Puts the backup `job.source` in place of `job.folder`. The folder's current state is kept
 * as the backup `job.asideName`. Throws with a message for the user that says where the data is.
 * @param {RestoreJob} job @returns {Promise<{ kept: string | null }>} where the state before the restore is
 */
async function restoreBackup(job) {
  const { folder, backupDir } = job;
  /** @type {Journal} */
  const journal = {
    backup: job.backup,
    folder,
    staging: `${folder}.restoring-${job.stamp}`,
    previous: `${folder}.before-restore-${job.stamp}`,
    aside: path.join(backupDir, job.asideName),
    hadFolder: await exists(folder),
    copied: false,
  };
  const { staging, previous } = journal;
  /** @param {string} text */
  const giveUp = async (text) => {
    await fileOps.remove(staging).catch(() => {});
    removeJournal(backupDir);
    return new Error(text);
  };
  const unchanged = (/** @type {unknown} */ err) => giveUp(`복원하지 못했습니다. 서버 폴더는 바꾸지 않았습니다: ${describeFsError(err)}`);
  try {
    writeJournal(backupDir, journal);
    await (job.copyOut ? job.copyOut(staging) : copyTree(job.source, staging));
    journal.copied = true;
    writeJournal(backupDir, journal);
  } catch (err) {
    throw await unchanged(err);
  }
  if (journal.hadFolder) {
    try {
      await renameFolder(folder, previous);
    } catch (err) {
      throw await giveUp(`지금 서버 폴더를 옮겨 두지 못해 복원하지 않았습니다. 폴더를 연 프로그램(탐색기 등)을 닫고 다시 시도하세요. (${describeFsError(err)})`);
    }
  }
  try {
    await renameFolder(staging, folder);
  } catch (err) {
    if (!journal.hadFolder) throw await unchanged(err);
    try {
      await renameFolder(previous, folder);
    } catch {
      // The journal stays, so the next start tries again.
      throw new Error(`복원하지 못했고 원래 상태로 돌려 놓지도 못했습니다. 서버 데이터는 여기에 있습니다: ${previous} (복원하려던 백업의 사본: ${staging})`);
    }
    throw await giveUp(`복원하지 못해 원래 상태로 돌려 두었습니다: ${describeFsError(err)}`);
  }
  const kept = journal.hadFolder ? await keepAside(previous, journal.aside) : null;
  removeJournal(backupDir);
  return { kept };
}

/**
 * @typedef {{ outcome: "finished" | "undone", journal: Journal, kept: string | null }
 *   | { outcome: "failed", journal: Journal, error: unknown, places: string[] }} Recovery
 */

/**
 * Finishes a restore whose copy was complete, or undoes one whose copy was not.
 * @param {string} backupDir @returns {Promise<Recovery | null>} null when nothing was left
 */
async function recoverRestore(backupDir) {
  // A journal being replaced when the app ended leaves its temporary file; the journal itself is whole.
  for (const e of await fileOps.readdir(backupDir).catch(() => [])) {
    if (e.name.startsWith(`${JOURNAL}.tmp-`)) await fileOps.remove(path.join(backupDir, e.name));
  }
  /** @type {Journal} */
  let journal;
  try {
    journal = JSON.parse(await fileOps.readFile(path.join(backupDir, JOURNAL)));
  } catch (err) {
    if (/** @type {any} */ (err).code === "ENOENT") return null;
    throw err;
  }
  const { folder, staging, previous } = journal;
  try {
    if (!journal.copied) {
      await fileOps.remove(staging);
      removeJournal(backupDir);
      return { outcome: "undone", journal, kept: null };
    }
    if (journal.hadFolder && (await exists(staging)) && (await exists(folder)) && !(await exists(previous))) {
      await renameFolder(folder, previous);
    }
    if (!(await exists(folder))) await renameFolder(staging, folder);
    const kept = journal.hadFolder && (await exists(previous)) ? await keepAside(previous, journal.aside) : journal.hadFolder ? journal.aside : null;
    removeJournal(backupDir);
    return { outcome: "finished", journal, kept };
  } catch (error) {
    const places = [];
    for (const p of [folder, previous, staging]) if (await exists(p).catch(() => false)) places.push(p);
    return { outcome: "failed", journal, error, places };
  }
}

/**
 * What the user is told about a restore that the next start found.
 * @param {Recovery} r
 */
function recoveryNotice(r) {
  const name = r.journal.backup;
  if (r.outcome === "failed") {
    return `앱이 끝나 중간에 끊긴 복원(${name})을 마무리하지 못했습니다(${describeFsError(r.error)}). 서버 데이터는 여기에 있습니다: ${r.places.join(", ")}`;
  }
  if (r.outcome === "undone") return `앱이 끝나 중간에 끊긴 복원(${name})은 되돌렸습니다. 서버 폴더는 복원 전 그대로입니다.`;
  const before = r.kept ? `복원 전 상태: ${r.kept}` : "복원 전에는 서버 폴더가 없었습니다.";
  return `앱이 끝나 중간에 끊긴 복원(${name})을 마저 끝냈습니다. ${before}`;
}

module.exports = { restoreBackup, recoverRestore, recoveryNotice };
