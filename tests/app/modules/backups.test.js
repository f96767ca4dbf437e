"use strict";

// Deleting a backup never leaves half of one listed as a backup.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");
const { failOn, fileOps, fileOpsModule } = require("../lib/file-faults");
const { makeServerFolder } = require("../lib/world-fixture");
const { tree } = require("../lib/tree");
const { __control: control } = require("electron");

const backups = mainModule("worlds/backups.js");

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

test("a backup without a held plugin file still counts, and its result and description name the file", async (t) => {
  const root = tempDir("wb-backups-");
  control.paths.documents = root;
  const s = /** @type {any} */ ({ id: "9abcabcd-0000-4000-8000-000000000000", name: "플러그인 서버", folder: makeServerFolder(path.join(root, "Wrenbarrow", "플러그인 서버"), "old") });
  failOn(t, "copyFile", { code: "EBUSY", when: (from) => from.endsWith("shop.db") });
  const shopDb = path.join("plugins", "Shop", "shop.db");
  const r = await backups.backupServer(s);
  assert.deepEqual(r.leftOut, [shopDb]);
  const [listed] = await backups.listBackups(s);
  assert.equal(listed.name, r.name);
  assert.deepEqual(listed.leftOut, [shopDb]);
  assert.ok(fs.existsSync(path.join(listed.path, "world", "level.dat")));
  assert.ok(!fs.existsSync(path.join(listed.path, shopDb)));
});
