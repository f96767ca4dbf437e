"use strict";

// Backups one after another share what did not change, carry the user's note, are refused for a
// restore once altered, and a deleted one never leaves half of itself listed as a backup.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");
const { failOn, fileOps, fileOpsModule } = require("../lib/file-faults");
const { makeServerFolder, regionFile } = require("../lib/world-fixture");
const { tree } = require("../lib/tree");
const { __control: control } = require("electron");

const backups = mainModule("worlds/backups.js");
const { runtimeOf } = mainModule("servers/runtimes.js");

fileOpsModule.retry.delayMs = 5;
mainModule("platform/limits.js").limits.folderHeldMs = 50;

/** A stopped server with one backup. */
async function serverWithBackup() {
  const root = tempDir("wb-backups-");
  control.paths.documents = root;
  const s = /** @type {any} */ ({ id: "1234abcd-0000-4000-8000-000000000000", name: "서버 하나", folder: makeServerFolder(path.join(root, "Wrenbarrow", "서버 하나"), "old") });
  const { name } = await backups.backupServer(s);
  const [backup] = await backups.listBackups(s);
  return { s, name, backup: backup.path, dir: path.dirname(backup.path) };
}

test("a backup being deleted is either still whole and listed or gone from the list", async (t) => {
  await t.test("a folder held for a moment is deleted once it is let go", async (st) => {
    const { s, name, dir } = await serverWithBackup();
    failOn(st, "rename", { code: "EBUSY", times: 7 });
    assert.equal(await backups.deleteBackup(s, name), true);
    assert.deepEqual(await backups.listBackups(s), []);
    assert.deepEqual(fs.readdirSync(dir), []);
  });

  await t.test("a file that stays held stops the removal halfway: what is left is no backup and goes at the next start", async (st) => {
    const { s, name, backup, dir } = await serverWithBackup();
    const remove = fileOps.remove;
    st.mock.method(fileOps, "remove", async (/** @type {string} */ p) => {
      if (!p.startsWith(backup)) return remove(p);
      fs.rmSync(path.join(p, "world", "region"), { recursive: true });
      throw Object.assign(new Error(`EBUSY: injected, remove '${p}'`), { code: "EBUSY", path: p });
    });
    await backups.deleteBackup(s, name);
    assert.deepEqual(await backups.listBackups(s), []);
    await assert.rejects(backups.restoreBackup(s, name), /백업을 찾을 수 없습니다/);
    st.mock.restoreAll();
    await backups.recoverBackups(s);
    assert.deepEqual(fs.readdirSync(dir), []);
  });

  await t.test("a folder that cannot be moved is left whole and listed", async (st) => {
    const { s, name, backup } = await serverWithBackup();
    const before = tree(backup);
    failOn(st, "rename", { code: "EPERM" });
    await assert.rejects(backups.deleteBackup(s, name), /^Error: 백업을 지우지 못했습니다\. 백업은 그대로 있습니다: 접근 권한이 없거나 다른 프로그램이 파일을 쓰고 있습니다/);
    assert.deepEqual((await backups.listBackups(s)).map((b) => b.name), [name]);
    assert.deepEqual(tree(backup), before);
  });
});

/**
 * Makes removal refuse a folder holding a read-only file, as Windows' DeleteFile does.
 * @param {import("node:test").TestContext} t
 */
function removalRefusesReadOnly(t) {
  const remove = fileOps.remove;
  t.mock.method(fileOps, "remove", async (/** @type {string} */ p) => {
    const readOnly = fs.existsSync(p) && fs.statSync(p).isDirectory() && fs.readdirSync(p, { recursive: true, withFileTypes: true }).find((e) => e.isFile() && (fs.statSync(path.join(e.parentPath ?? e.path, e.name)).mode & 0o200) === 0);
    if (readOnly) throw Object.assign(new Error(`EPERM: injected, remove '${p}'`), { code: "EPERM", path: p });
    return remove(p);
  });
}

test("a second backup adds only what changed and keeps its note; altered, it is refused for a restore that names the file; the first is deleted despite its read-only files", async (t) => {
  const { s, name: first } = await serverWithBackup();
  const region = path.join(s.folder, "world", "region", "r.0.0.mca");
  fs.writeFileSync(region, regionFile("new"));
  const later = new Date(Date.now() + 5000);
  fs.utimesSync(region, later, later);
  const progress = [];
  const copy = fileOps.copyHashed;
  t.mock.method(fileOps, "copyHashed", async (/** @type {string} */ from, /** @type {string} */ to) => {
    progress.push({ ...runtimeOf(s.id).progress });
    return copy(from, to);
  });
  const { name: second } = await backups.backupServer(s, "", "레드스톤 공장 완성 전");
  t.mock.restoreAll();
  assert.equal(progress.length, 1, "only the changed file is copied");
  assert.equal(progress[0].work, "백업");
  assert.ok(progress[0].totalFiles > 1 && progress[0].files < progress[0].totalFiles && progress[0].bytes < progress[0].totalBytes, JSON.stringify(progress[0]));
  assert.equal(runtimeOf(s.id).progress, null, "no progress shown once done");
  const [newest] = await backups.listBackups(s);
  assert.equal(newest.name, second);
  assert.equal(newest.note, "레드스톤 공장 완성 전");
  assert.equal(newest.addedBytes, fs.statSync(region).size);

  removalRefusesReadOnly(t);
  await backups.deleteBackup(s, first);
  assert.deepEqual((await backups.listBackups(s)).map((b) => b.name), [second]);
  assert.deepEqual(fs.readdirSync(path.dirname(newest.path)).sort(), [second, `${second}.json`], "nothing of the first is left");
  const shop = path.join(newest.path, "plugins", "Shop", "shop.db");
  assert.equal(fs.statSync(shop).mode & 0o222, 0, "a file it shared stays read-only");

  const live = tree(s.folder);
  fs.chmodSync(shop, 0o644);
  fs.writeFileSync(shop, "db altered");
  await assert.rejects(backups.restoreBackup(s, second), /^Error: 복원하지 못했습니다\. 서버 폴더는 바꾸지 않았습니다: 파일이 백업할 때와 다릅니다: plugins\/Shop\/shop\.db$/);
  assert.deepEqual(tree(s.folder), live);
  const { problems } = await backups.verifyBackup(s, second);
  assert.deepEqual(problems.map((p) => p.rel), ["plugins/Shop/shop.db"]);
});

test("a note that is too long or holds control characters is refused before anything is copied", async (t) => {
  const { s } = await serverWithBackup();
  for (const note of ["가".repeat(101), "줄\n바꿈"]) {
    await t.test(JSON.stringify(note).slice(0, 20), async () => {
      await assert.rejects(backups.backupServer(s, "", note), /백업 메모/);
      assert.equal((await backups.listBackups(s)).length, 1);
    });
  }
});

test("a backup without a held plugin file still counts, and its result and description name the file", async (t) => {
  const root = tempDir("wb-backups-");
  control.paths.documents = root;
  const s = /** @type {any} */ ({ id: "9abcabcd-0000-4000-8000-000000000000", name: "플러그인 서버", folder: makeServerFolder(path.join(root, "Wrenbarrow", "플러그인 서버"), "old") });
  failOn(t, "copyHashed", { code: "EBUSY", when: (from) => from.endsWith("shop.db") });
  const shopDb = path.join("plugins", "Shop", "shop.db");
  const r = await backups.backupServer(s);
  assert.deepEqual(r.leftOut, [shopDb]);
  const [listed] = await backups.listBackups(s);
  assert.equal(listed.name, r.name);
  assert.deepEqual(listed.leftOut, [shopDb]);
  assert.ok(fs.existsSync(path.join(listed.path, "world", "level.dat")));
  assert.ok(!fs.existsSync(path.join(listed.path, shopDb)));
});
