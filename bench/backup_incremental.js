"use strict";

// Backups of a 2 GB world of 2,000 region files against `cp -r`, measured in one run: the first
// backup, a second after 3% of the region files changed (time and disk it adds), ten such backups
// against ten full copies, and how long saving is off during a backup of a running server.
//
// Usage: node bench/backup_incremental.js [work folder, default a new one in the system's temp]
// The world is generated there and everything is removed at the end.

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const crypto = require("node:crypto");
const { execFileSync } = require("node:child_process");

require("../tests/app/standin/load");
const { takeBackup } = require("../src/payload/app/main/worlds/world-backup");
const { removeSnapshot } = require("../src/payload/app/main/worlds/snapshot");

// A smaller world for trying the benchmark out; the measured run uses the default.
const REGION_FILES = Number(process.env.WB_BENCH_REGION_FILES) || 2000;
const REGION_BYTES = 1024 * 1024;
const CHANGED_SHARE = 0.03;
const BACKUPS = 10;
const SECTOR = 4096;

/** A region file whose location table places one chunk per 4 KiB sector after the header; the rest is random. */
function regionBytes() {
  const file = crypto.randomBytes(REGION_BYTES);
  file.fill(0, 0, 2 * SECTOR);
  const sectors = REGION_BYTES / SECTOR;
  for (let i = 0; i < 1024 && 2 + i < sectors; i++) file.writeUInt32BE(((2 + i) << 8) | 1, i * 4);
  return file;
}

/** @param {string} world */
function makeWorld(world) {
  const region = path.join(world, "world", "region");
  fs.mkdirSync(region, { recursive: true });
  fs.writeFileSync(path.join(world, "world", "level.dat"), require("node:zlib").gzipSync(Buffer.from([10, 0, 0, 0])));
  fs.writeFileSync(path.join(world, "server.properties"), "server-port=25565\n");
  for (let i = 0; i < REGION_FILES; i++) fs.writeFileSync(path.join(region, `r.${i % 50}.${Math.floor(i / 50)}.mca`), regionBytes());
}

/** Rewrites `count` region files in place, as the game saves chunks, with a later modification time. @param {string} world @param {number} count @param {number} round */
function changeRegions(world, count, round) {
  const region = path.join(world, "world", "region");
  const names = fs.readdirSync(region).sort();
  const later = new Date(Date.now() + round * 60000);
  for (let i = 0; i < count; i++) {
    const file = path.join(region, names[(round * count + i) % names.length]);
    fs.writeFileSync(file, regionBytes());
    fs.utimesSync(file, later, later);
  }
}

/** Bytes on disk under `dirs`, each file counted once however many names it has. @param {string[]} dirs */
function diskBytes(dirs) {
  const seen = new Set();
  let bytes = 0;
  const walk = (/** @type {string} */ d) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) walk(p);
      else {
        const st = fs.statSync(p);
        if (seen.has(st.ino)) continue;
        seen.add(st.ino);
        bytes += st.size;
      }
    }
  };
  for (const d of dirs) walk(d);
  return bytes;
}

/** A running game that confirms its save at once, so what is timed is the copy alone. */
const game = { send: () => {}, waitForLine: async () => true };

/** @param {() => Promise<unknown> | unknown} work */
async function timed(work) {
  const t0 = process.hrtime.bigint();
  const result = await work();
  return { seconds: Number(process.hrtime.bigint() - t0) / 1e9, result };
}

const gb = (/** @type {number} */ n) => `${(n / 1024 ** 3).toFixed(2)} GiB`;
const mb = (/** @type {number} */ n) => `${(n / 1024 ** 2).toFixed(1)} MiB`;

async function main() {
  const root = process.argv[2] ? fs.mkdtempSync(path.join(process.argv[2], "wb-bench-")) : fs.mkdtempSync(path.join(os.tmpdir(), "wb-bench-"));
  try {
    const world = path.join(root, "server");
    const backupDir = path.join(root, "backups");
    console.log(`generating ${REGION_FILES} region files of ${mb(REGION_BYTES)} in ${root}`);
    makeWorld(world);
    const worldBytes = diskBytes([world]);

    const cp = await timed(() => execFileSync("cp", ["-r", world, path.join(root, "cp-copy")]));
    fs.rmSync(path.join(root, "cp-copy"), { recursive: true, force: true });

    /** @type {string[]} */
    const made = [];
    const backup = async (/** @type {number} */ n) => {
      const name = `20270101-${String(n).padStart(6, "0")}`;
      const r = await timed(() => takeBackup({ folder: world, backupDir, name, console: game, saveWaitMs: 15000, previous: made.at(-1) ?? null, links: true }));
      made.push(path.join(backupDir, name));
      return { seconds: r.seconds, ...r.result };
    };
    const first = await backup(0);
    const changed = Math.round(REGION_FILES * CHANGED_SHARE);
    changeRegions(world, changed, 1);
    const diskBefore = diskBytes(made);
    const second = await backup(1);
    const secondAdds = diskBytes(made) - diskBefore;
    for (let n = 2; n < BACKUPS; n++) {
      changeRegions(world, changed, n);
      await backup(n);
    }
    const tenDisk = diskBytes(made);
    const tenFull = BACKUPS * worldBytes;

    console.log(`world: ${gb(worldBytes)} in ${REGION_FILES + 2} files; ${changed} region files (${CHANGED_SHARE * 100}%) changed before each later backup`);
    console.log(`cp -r of the world:             ${cp.seconds.toFixed(2)} s`);
    console.log(`first backup:                   ${first.seconds.toFixed(2)} s  (${(first.seconds / cp.seconds).toFixed(2)}x cp -r; every file copied and hashed)`);
    console.log(`second backup:                  ${second.seconds.toFixed(2)} s  (${(second.seconds / first.seconds).toFixed(3)}x the first; target <= 0.1)`);
    console.log(`  files linked / copied:        ${second.linkedFiles} / ${second.files - second.linkedFiles}`);
    console.log(`  disk it added:                ${mb(secondAdds)}  (${((secondAdds / worldBytes) * 100).toFixed(1)}% of the world; a full copy adds 100%)`);
    console.log(`ten backups on disk:            ${gb(tenDisk)}  (${(tenDisk / worldBytes).toFixed(2)}x the world; target <= 1.5)`);
    console.log(`ten full copies would take:     ${gb(tenFull)}  (10.00x the world; the backups take ${((tenDisk / tenFull) * 100).toFixed(1)}% of that)`);
    console.log(`saving off, first backup:       ${(first.saveOffMs / 1000).toFixed(2)} s`);
    console.log(`saving off, second backup:      ${(second.saveOffMs / 1000).toFixed(2)} s  (${(second.saveOffMs / first.saveOffMs).toFixed(3)}x the first)`);
    // Deleting the oldest backup must leave the others whole.
    const removal = await timed(() => removeSnapshot(made[0], made.slice(1)));
    console.log(`deleting the oldest backup:     ${removal.seconds.toFixed(2)} s, disk then ${gb(diskBytes(made.slice(1)))}`);
  } finally {
    execFileSync("chmod", ["-R", "u+w", root]);
    fs.rmSync(root, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
