"use strict";

// Servers out of synced folders: the sync client's folder found from its variables, and a move that,
// cut off at any step, leaves the server whole in one place it is listed at.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");
const { failOn, fileOpsModule } = require("../lib/file-faults");
const { makeServerFolder } = require("../lib/world-fixture");
const { tree } = require("../lib/tree");

const { syncRootOf, syncedFolder } = mainModule("platform/synced-folders.js");
const { moveServer } = mainModule("worlds/server-move.js");

fileOpsModule.retry.delayMs = 5;
mainModule("platform/limits.js").limits.folderHeldMs = 50;

test("a folder inside OneDrive is found from any of its variables, and nothing else is", () => {
  const root = path.resolve(tempDir(), "Users", "민지");
  const env = {
    OneDrive: path.join(root, "OneDrive"),
    OneDriveCommercial: path.join(root, "OneDrive - 회사"),
    OneDriveConsumer: "",
  };
  const cases = [
    [path.join(root, "OneDrive", "Documents", "Wrenbarrow", "서버"), env.OneDrive],
    [path.join(root, "OneDrive - 회사", "Wrenbarrow"), env.OneDriveCommercial],
    [path.join(root, "OneDrive"), env.OneDrive],
    [path.join(root, "OneDriveBackup", "서버"), null],
    [path.join(root, "Wrenbarrow", "서버"), null],
  ];
  for (const [folder, expected] of cases) assert.equal(syncRootOf(folder, env), expected, folder);
  assert.equal(syncRootOf(path.join(root, "Documents"), {}), null, "no variables, no sync client");
  if (process.platform === "win32") assert.equal(syncRootOf(path.join(root, "onedrive", "x").toUpperCase(), env), env.OneDrive, "Windows ignores case");
});

/** A stopped server with a backup folder, and a move of both to the user's own folder. */
function setUp() {
  const root = tempDir("wb-move-");
  const folder = makeServerFolder(path.join(root, "OneDrive", "Documents", "Wrenbarrow", "서버 하나"), "old");
  const backupDir = path.join(root, "OneDrive", "Documents", "Wrenbarrow", "backups", "서버 하나-1234abcd");
  makeServerFolder(path.join(backupDir, "20270101-120000"), "old");
  const local = path.join(root, "Wrenbarrow");
  /** Where the server's list says it is, as switchTo saves it. */
  const listed = { folder, backupDir };
  const job = {
    folder,
    backupDir,
    into: path.join(local, "서버 하나"),
    newBackupDir: path.join(local, "backups", "서버 하나-1234abcd"),
    switchTo: (/** @type {string} */ f, /** @type {string} */ b) => Object.assign(listed, { folder: f, backupDir: b }),
  };
  return { root, local, folder, backupDir, job, listed, world: tree(folder), backups: tree(backupDir) };
}

test("a move copies, checks, switches and keeps the old folder; the backups move by a rename", async () => {
  const { folder, backupDir, job, listed, world, backups } = setUp();
  const r = await moveServer(job);
  assert.deepEqual(r, { folder: job.into, backupDir: job.newBackupDir, backupsMoved: true });
  assert.deepEqual(listed, { folder: job.into, backupDir: job.newBackupDir });
  assert.deepEqual(tree(job.into), world);
  assert.deepEqual(tree(folder), world, "the old folder stays for the user to remove");
  assert.deepEqual(tree(job.newBackupDir), backups);
  assert.ok(!fs.existsSync(backupDir));
});

test("a move cut off at any step leaves the server whole where its list says it is", async (t) => {
  const cases = [
    { step: "the copy", fault: (/** @type {any} */ st) => failOn(st, "copyHashed", { code: "ENOSPC", nth: 3 }) },
    {
      step: "the check reads back a different file",
      fault: (/** @type {any} */ st) => st.mock.method(mainModule("platform/file-ops.js").fileOps, "hashFile", async () => "0".repeat(64)),
      says: /옮긴 파일을 다시 읽어 보니 원래 파일과 다릅니다/,
    },
    { step: "naming the checked copy", fault: (/** @type {any} */ st) => failOn(st, "rename", { code: "EPERM", when: (from) => from.endsWith(".moving") }) },
    { step: "saving the list", switchFails: true },
  ];
  for (const c of cases) {
    await t.test(c.step, async (st) => {
      const { folder, backupDir, job, listed, world, backups, local } = setUp();
      if (c.fault) c.fault(st);
      if (c.switchFails) {
        job.switchTo = () => {
          throw Object.assign(new Error("EACCES: injected, open settings.json"), { code: "EACCES" });
        };
      }
      await assert.rejects(moveServer(job), (err) => /^서버를 옮기지 못했습니다\. 서버는 그대로 원래 폴더에 있습니다: /.test(err.message) && (!c.says || c.says.test(err.message)));
      assert.deepEqual(listed, { folder, backupDir });
      assert.deepEqual(tree(folder), world);
      assert.deepEqual(tree(backupDir), backups);
      assert.deepEqual(fs.existsSync(local) ? fs.readdirSync(local).filter((n) => n !== "backups") : [], [], "no second copy is left");
    });
  }
});

test("an app ended during the copy leaves a copy that the next move replaces", async () => {
  const { job, listed, world } = setUp();
  makeServerFolder(job.into + ".moving", "new");
  await moveServer(job);
  assert.equal(listed.folder, job.into);
  assert.deepEqual(tree(job.into), world);
  assert.ok(!fs.existsSync(job.into + ".moving"));
});

test("a move is refused where a folder of the name is already, or into a synced folder", async () => {
  const { job, folder, listed, root } = setUp();
  fs.mkdirSync(job.into, { recursive: true });
  await assert.rejects(moveServer(job), /옮길 곳에 같은 이름의 폴더가 이미 있습니다/);
  assert.equal(listed.folder, folder);
  const saved = process.env.OneDrive;
  process.env.OneDrive = path.join(root, "Wrenbarrow");
  try {
    await assert.rejects(moveServer({ ...job, into: path.join(root, "Wrenbarrow", "다른 이름") }), /옮길 곳도 동기화되는 폴더/);
  } finally {
    if (saved === undefined) delete process.env.OneDrive;
    else process.env.OneDrive = saved;
  }
  assert.equal(await syncedFolder(folder), null, "a plain folder is not taken for a synced one");
});
