"use strict";

// Owns a backup as a folder of read-only files and its manifest: a file unchanged since the previous
// backup is a hard link to that backup's copy, never to the live world, which the game writes in place;
// what comes out of a backup is a copy checked against the manifest.

const path = require("node:path");
const { fileOps, whileHeld } = require("../platform/file-ops");
const { copyTree, copyOneFile, walkFiles } = require("./tree-copy");
const { MANIFEST, DamagedBackupError, manifestPath, createManifest, readManifest } = require("./backup-manifest");
const { worldProblems } = require("./world-sanity");

const READ_ONLY = 0o444;
const WRITABLE = 0o644;

/** A link that failed so only for this file; any other failure means this place takes no links. */
const LINK_FAILS_FOR_FILE = new Set(["ENOENT", "EMLINK"]);

/** @typedef {{ files: number, bytes: number, totalFiles: number, totalBytes: number }} Progress */
/** @typedef {(p: Progress) => void} OnProgress */
/** @typedef {import("./backup-manifest").ManifestEntry} ManifestEntry */

/** @param {import("./tree-copy").Skip} skip */
const withoutManifest = (skip) => (/** @type {string} */ rel, /** @type {import("node:fs").Dirent} */ entry) => rel === MANIFEST || skip(rel, entry);

/**
 * @typedef {{
 *   from: string, to: string, previous: string | null, links: boolean,
 *   skip?: import("./tree-copy").Skip, mayLeaveOut?: (rel: string) => boolean,
 *   total?: { files: number, bytes: number }, onProgress?: OnProgress,
 * }} SnapshotJob
 * mayLeaveOut names the files that may be left out when they stay held
 */

/**
 * Whether a live file is as the previous backup's manifest recorded it, so that backup's copy can stand for it.
 * @param {ManifestEntry | undefined} earlier @param {{ size: number, mtimeMs: number }} st
 */
const unchanged = (earlier, st) => earlier !== undefined && earlier.size === st.size && earlier.mtimeMs === st.mtimeMs;

/** @param {string | null} previous @param {boolean} links */
const manifestToLinkTo = (previous, links) => (previous && links ? readManifest(previous).catch(() => null) : null);

/**
 * What a snapshot of `job.from` would take: its files and bytes, and the bytes it would copy.
 * @param {{ from: string, previous: string | null, links: boolean, skip: import("./tree-copy").Skip }} job
 */
async function planSnapshot(job) {
  const before = await manifestToLinkTo(job.previous, job.links);
  const plan = { files: 0, bytes: 0, toCopy: 0 };
  await walkFiles(job.from, job.skip, async (rel) => {
    const st = await whileHeld(() => fileOps.lstat(path.join(job.from, rel)));
    plan.files++;
    plan.bytes += st.size;
    if (!unchanged(before?.get(manifestPath(rel)), st)) plan.toCopy += st.size;
  });
  return plan;
}

/**
 * Makes `job.to` a backup of `job.from`, linking to `job.previous` (a backup) what has not changed since.
 * @param {SnapshotJob} job
 * @returns {Promise<{ files: number, bytes: number, linkedFiles: number, copiedBytes: number, linkRefusal: unknown, leftOut: string[] }>}
 *   linkRefusal is the error with which the place refused links, when it did; leftOut the held files left out
 */
async function takeSnapshot(job) {
  const before = await manifestToLinkTo(job.previous, job.links);
  let linking = before !== null;
  /** @type {unknown} */
  let linkRefusal = null;
  const done = { files: 0, bytes: 0, linkedFiles: 0, copiedBytes: 0 };
  const total = job.total ?? { files: 0, bytes: 0 };
  await fileOps.mkdir(job.to);
  const manifest = await createManifest(job.to);
  /** @type {import("./tree-copy").PlaceFile} */
  const place = async (from, to, rel) => {
    const st = await whileHeld(() => fileOps.lstat(from));
    const key = manifestPath(rel);
    const earlier = before?.get(key);
    /** @type {ManifestEntry | null} */
    let entry = null;
    if (linking && earlier && unchanged(earlier, st)) {
      try {
        await fileOps.link(path.join(/** @type {string} */ (job.previous), rel), to);
        entry = earlier;
        done.linkedFiles++;
      } catch (err) {
        if (!LINK_FAILS_FOR_FILE.has(/** @type {any} */ (err).code)) {
          linking = false;
          linkRefusal = err;
        }
      }
    }
    if (!entry) {
      const sha256 = await copyOneFile(from, to, rel, fileOps.copyHashed);
      await fileOps.chmod(to, READ_ONLY);
      entry = { path: key, size: st.size, mtimeMs: st.mtimeMs, sha256 };
      done.copiedBytes += st.size;
    }
    await manifest.add(entry);
    done.files++;
    done.bytes += st.size;
    job.onProgress?.({ files: done.files, bytes: done.bytes, totalFiles: total.files, totalBytes: total.bytes });
  };
  job.onProgress?.({ files: 0, bytes: 0, totalFiles: total.files, totalBytes: total.bytes });
  let leftOut;
  try {
    ({ leftOut } = await copyTree(job.from, job.to, withoutManifest(job.skip ?? (() => false)), { placeFile: place, mayLeaveOut: job.mayLeaveOut }));
    await manifest.close();
  } catch (err) {
    await manifest.abandon();
    throw err;
  }
  await fileOps.chmod(path.join(job.to, MANIFEST), READ_ONLY);
  return { ...done, linkRefusal, leftOut };
}

/**
 * Copies the backup `from` into the new folder `to` as ordinary writable files, checking every
 * byte against the manifest; throws DamagedBackupError naming the first file missing, changed or added.
 * Without a manifest (an older version's backup) it copies unchecked.
 * @param {string} from @param {string} to @param {OnProgress} [onProgress]
 * @returns {Promise<{ verified: boolean }>}
 */
async function copyOutVerified(from, to, onProgress) {
  const manifest = await readManifest(from);
  if (!manifest) {
    await copyTree(from, to);
    return { verified: false };
  }
  const totalBytes = [...manifest.values()].reduce((n, e) => n + e.size, 0);
  const seen = new Set();
  let bytes = 0;
  /** @type {import("./tree-copy").PlaceFile} */
  const place = async (source, target, rel) => {
    const key = manifestPath(rel);
    const expected = manifest.get(key);
    if (!expected) throw new DamagedBackupError(key, "extra");
    const sha256 = await copyOneFile(source, target, rel, fileOps.copyHashed);
    if (sha256 !== expected.sha256) throw new DamagedBackupError(key, "changed");
    // The game must be able to write what a restore puts back.
    await fileOps.chmod(target, WRITABLE);
    seen.add(expected.path);
    bytes += expected.size;
    onProgress?.({ files: seen.size, bytes, totalFiles: manifest.size, totalBytes });
  };
  onProgress?.({ files: 0, bytes: 0, totalFiles: manifest.size, totalBytes });
  await copyTree(from, to, withoutManifest(() => false), { placeFile: place });
  for (const key of manifest.keys()) if (!seen.has(key)) throw new DamagedBackupError(key, "missing");
  return { verified: true };
}

/**
 * Reads every file of the backup `dir` against its manifest and looks at its worlds.
 * @param {string} dir @param {OnProgress} [onProgress]
 * @returns {Promise<{ verified: boolean, files: number, problems: { rel: string, problem: string }[] }>}
 *   verified false: the backup has no manifest, so only its worlds were looked at
 */
async function verifySnapshot(dir, onProgress) {
  /** @type {{ rel: string, problem: string }[]} */
  const problems = [];
  /** @param {unknown} err */
  const note = (err) => {
    if (!(err instanceof DamagedBackupError)) throw err;
    problems.push({ rel: err.rel, problem: err.message });
  };
  let manifest = null;
  try {
    manifest = await readManifest(dir);
  } catch (err) {
    note(err);
    return { verified: true, files: 0, problems };
  }
  /** @type {string[]} */
  const present = [];
  await walkFiles(dir, withoutManifest(() => false), async (rel) => {
    present.push(manifestPath(rel));
  });
  if (manifest) {
    const totalBytes = [...manifest.values()].reduce((n, e) => n + e.size, 0);
    let files = 0;
    let bytes = 0;
    const presentSet = new Set(present);
    for (const rel of present) if (!manifest.has(rel)) note(new DamagedBackupError(rel, "extra"));
    for (const e of manifest.values()) {
      if (!presentSet.has(e.path)) note(new DamagedBackupError(e.path, "missing"));
      else if ((await fileOps.hashFile(path.join(dir, e.path))) !== e.sha256) note(new DamagedBackupError(e.path, "changed"));
      bytes += e.size;
      onProgress?.({ files: ++files, bytes, totalFiles: manifest.size, totalBytes });
    }
  }
  const damaged = new Set(problems.map((p) => p.rel));
  for (const p of await worldProblems(dir, present.filter((rel) => !damaged.has(rel)))) problems.push({ rel: p.rel, problem: `${p.problem}: ${p.rel}` });
  return { verified: manifest !== null, files: present.length, problems };
}

/**
 * Removes the backup `dir`, which takes only its own names: a file it shares with `others` stays
 * there. Windows deletes no read-only file, and the attribute belongs to the file, not the name,
 * so it is cleared for the removal and set again on what the others still hold.
 * @param {string} dir @param {string[]} others backups that may share files with it
 */
async function removeSnapshot(dir, others) {
  /** @type {{ rel: string, ino: number }[]} */
  const shared = [];
  try {
    await walkFiles(dir, () => false, async (rel) => {
      const file = path.join(dir, rel);
      const st = await fileOps.lstat(file);
      if (st.nlink > 1) shared.push({ rel, ino: st.ino });
      await fileOps.chmod(file, WRITABLE);
    });
    await fileOps.remove(dir);
  } finally {
    for (const { rel, ino } of shared) {
      for (const other of others) {
        const file = path.join(other, rel);
        const st = await fileOps.lstat(file).catch(() => null);
        if (st?.ino !== ino) continue;
        await fileOps.chmod(file, READ_ONLY).catch(() => {});
        break;
      }
    }
  }
}

module.exports = { planSnapshot, takeSnapshot, copyOutVerified, verifySnapshot, removeSnapshot };
