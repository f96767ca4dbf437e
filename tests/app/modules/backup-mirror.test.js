"use strict";

// The second place of a server's backups: mirrored after each backup, linked there too, caught up
// after a drive that was gone comes back, and never the cause of a failed backup.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");
const { failOn, fileOpsModule } = require("../lib/file-faults");
const { makeServerFolder, regionFile } = require("../lib/world-fixture");
const { tree } = require("../lib/tree");
const { __control: control } = require("electron");

const backups = mainModule("worlds/backups.js");
const { backupMirror, setBackupMirror } = mainModule("worlds/backup-mirror.js");
const { verifySnapshot } = mainModule("worlds/snapshot.js");
const { MANIFEST } = mainModule("worlds/backup-manifest.js");

fileOpsModule.retry.delayMs = 5;
mainModule("platform/limits.js").limits.folderHeldMs = 50;

/** A stopped server whose backups are mirrored to a folder standing for another drive. */
function setUp() {
  const root = tempDir("wb-mirror-");
  control.paths.documents = root;
  const s = /** @type {any} */ ({ id: "1234abcd-0000-4000-8000-000000000000", name: "서버 하나", folder: makeServerFolder(path.join(root, "Wrenbarrow", "서버 하나"), "old") });
  const drive = path.join(root, "E-drive", "Wrenbarrow 백업");
  setBackupMirror(s, { folder: drive }, backups.backupsHomeOf(s));
  return { s, drive, mirrored: (/** @type {string} */ name) => path.join(drive, `서버 하나-1234abcd`, name) };
}

/** @param {any} s */
function changeRegion(s) {
  const region = path.join(s.folder, "world", "region", "r.0.0.mca");
  fs.writeFileSync(region, regionFile(String(Date.now())));
  const later = new Date(Date.now() + 5000);
  fs.utimesSync(region, later, later);
}

test("each backup is mirrored whole, linked there to the one before, and a backup deleted here goes there too", async () => {
  const { s, mirrored } = setUp();
  const { name: first } = await backups.backupServer(s);
  changeRegion(s);
  const { name: second } = await backups.backupServer(s);
  const [local] = await backups.listBackups(s);
  // The manifests list the same files, perhaps in another order.
  assert.deepEqual(tree(mirrored(second), [MANIFEST]), tree(local.path, [MANIFEST]));
  assert.deepEqual((await verifySnapshot(mirrored(second))).problems, []);
  const shop = ["plugins", "Shop", "shop.db"];
  assert.equal(fs.statSync(path.join(mirrored(second), ...shop)).ino, fs.statSync(path.join(mirrored(first), ...shop)).ino, "unchanged files are linked on the second drive too");
  assert.notEqual(fs.statSync(path.join(mirrored(second), ...shop)).ino, fs.statSync(path.join(local.path, ...shop)).ino, "never linked across to the first drive");
  assert.ok(fs.existsSync(mirrored(second) + ".json"), "the mirror lists its date and size too");
  assert.equal(backupMirror(s).last.ok, true);

  await backups.deleteBackup(s, first);
  changeRegion(s);
  await backups.backupServer(s);
  const names = async () => (await backups.listBackups(s)).map((b) => b.name).sort();
  assert.deepEqual(fs.readdirSync(path.dirname(mirrored(first))).filter((n) => !n.endsWith(".json")).sort(), await names());
  for (const name of await names()) assert.deepEqual(tree(mirrored(name), [MANIFEST]), tree(path.join(backups.backupDirOf(s), name), [MANIFEST]), name);
  assert.deepEqual((await verifySnapshot(mirrored(second))).problems, [], "the one that linked into it is still whole");
});

test("with its drive gone the backup still succeeds, the failure is reported, and the next backup catches up", async (t) => {
  const { s, drive, mirrored } = setUp();
  const gone = failOn(t, "mkdir", { code: "ENOENT", when: (dir) => dir.startsWith(drive) });
  const { name: first } = await backups.backupServer(s);
  assert.ok(gone.failures > 0);
  assert.equal((await backups.listBackups(s))[0].name, first);
  const last = backupMirror(s).last;
  assert.equal(last.ok, false);
  assert.match(last.message, /두 번째 위치\(.+\)에 백업을 옮기지 못했습니다\. 다음 백업 때 다시 시도합니다: 파일이나 폴더가 없습니다/);

  t.mock.restoreAll();
  changeRegion(s);
  const { name: second } = await backups.backupServer(s);
  assert.ok(fs.existsSync(mirrored(first)) && fs.existsSync(mirrored(second)), "both are there once the drive is back");
  assert.equal(backupMirror(s).last.ok, true);
});

test("a backup altered since it was made is not passed on to the second place under a fresh manifest", async () => {
  const { s, drive, mirrored } = setUp();
  const saved = s.backupMirror;
  s.backupMirror = "";
  const { name: first } = await backups.backupServer(s);
  const [local] = await backups.listBackups(s);
  const db = path.join(local.path, "plugins", "Shop", "shop.db");
  fs.chmodSync(db, 0o644);
  fs.writeFileSync(db, "altered");
  s.backupMirror = saved;
  changeRegion(s);
  await backups.backupServer(s);
  assert.match(backupMirror(s).last.message, /파일이 백업할 때와 다릅니다: plugins\/Shop\/shop\.db/);
  assert.ok(!fs.existsSync(mirrored(first)));
  assert.deepEqual(fs.readdirSync(path.join(drive, "서버 하나-1234abcd")), [], "nothing half-made is left there");
});

test("the second place must be a full path that overlaps neither the server nor its backups", () => {
  const { s } = setUp();
  const home = backups.backupsHomeOf(s);
  for (const folder of ["백업", path.join(s.folder, "mirror"), home, path.dirname(home)]) {
    assert.throws(() => setBackupMirror(s, { folder }, home), /두 번째 위치는/, folder);
  }
  assert.equal(setBackupMirror(s, { folder: "" }, home).folder, "", "an empty one turns it off");
});
