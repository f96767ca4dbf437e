"use strict";

// A restore leaves the server's folder whole, old or new, whatever fails and wherever the
// app is ended; the next start finishes or undoes it and says which.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const { isDeepStrictEqual } = require("node:util");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");
const { failOn, fileOpsModule } = require("../lib/file-faults");
const { makeServerFolder } = require("../lib/world-fixture");
const { tree } = require("../lib/tree");

const restore = mainModule("worlds/world-restore.js");

fileOpsModule.retry.delayMs = 5;
mainModule("platform/limits.js").limits.folderHeldMs = 50;

function setUp() {
  const root = tempDir();
  const folder = makeServerFolder(path.join(root, "Documents", "서버 하나"), "old");
  const backupDir = path.join(root, "Documents", "backups", "서버 하나-1234abcd");
  const source = makeServerFolder(path.join(backupDir, "20270101-120000"), "new");
  const job = { folder, backupDir, source, backup: "20270101-120000", asideName: "before-restore-20270102-090000", stamp: "20270102-090000" };
  return { root, job, old: tree(folder), restored: tree(source), aside: path.join(backupDir, job.asideName) };
}

/** Names beside the server's folder and in its backups folder, other than the backups themselves. */
function leftovers(job) {
  const beside = fs.readdirSync(path.dirname(job.folder)).filter((n) => n !== path.basename(job.folder) && n !== "backups");
  const inBackups = fs.readdirSync(job.backupDir).filter((n) => !/^(before-restore-)?\d{8}-\d{6}$/.test(n));
  return [...beside, ...inBackups];
}

test("a restore puts the backup in place and keeps the state before it as a backup", async () => {
  const { job, old, restored, aside } = setUp();
  assert.deepEqual(await restore.restoreBackup(job), { kept: aside });
  assert.deepEqual(tree(job.folder), restored);
  assert.deepEqual(tree(aside), old);
  assert.deepEqual(leftovers(job), []);
  assert.equal(await restore.recoverRestore(job.backupDir), null, "nothing is left for the next start");
});

test("the state before a restore joins the backups from another drive, or says where it stayed", async (t) => {
  const cases = [
    { name: "copied across", copyFails: false, keptBeside: false },
    { name: "the copy fails too", copyFails: true, keptBeside: true },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      const { job, old, restored, aside } = setUp();
      const previous = `${job.folder}.before-restore-${job.stamp}`;
      failOn(st, "rename", { code: "EXDEV", when: (from, to) => to === aside });
      if (c.copyFails) failOn(st, "copyFile", { code: "ENOSPC", when: (from, to) => to.startsWith(aside) });
      const r = await restore.restoreBackup(job);
      assert.deepEqual(tree(job.folder), restored);
      assert.equal(r.kept, c.keptBeside ? previous : aside);
      assert.deepEqual(tree(r.kept), old);
      assert.equal(fs.existsSync(aside), !c.keptBeside, "no half copy among the backups");
      assert.equal(fs.existsSync(previous), c.keptBeside);
    });
  }
});

test("a restore that fails leaves the folder whole and says what happened to it", async (t) => {
  const toFolder = (/** @type {string} */ from, /** @type {string} */ to) => path.basename(to) === "서버 하나";
  const cases = [
    { name: "the disk fills while the backup is copied", fault: (st) => failOn(st, "copyFile", { code: "ENOSPC", nth: 3 }), error: /복원하지 못했습니다\. 서버 폴더는 바꾸지 않았습니다: 디스크 공간이 부족합니다/ },
    { name: "the journal cannot be written", fault: (st) => failOn(st, "writeNewSync", { code: "ENOSPC" }), error: /복원하지 못했습니다\. 서버 폴더는 바꾸지 않았습니다: 디스크 공간이 부족합니다/ },
    { name: "a file of the backup stays held", fault: (st) => failOn(st, "copyFile", { code: "EBUSY", when: (from) => from.endsWith("shop.db") }), error: /복원하지 못했습니다\. 서버 폴더는 바꾸지 않았습니다: / },
    {
      name: "the server's folder cannot be moved (a window has it open)",
      fault: (st) => failOn(st, "rename", { code: "EPERM", when: (from) => path.basename(from) === "서버 하나" }),
      error: /지금 서버 폴더를 옮겨 두지 못해 복원하지 않았습니다\. 폴더를 연 프로그램\(탐색기 등\)을 닫고 다시 시도하세요\./,
    },
    {
      name: "the copy cannot take the folder's name and the old folder goes back",
      fault: (st) => failOn(st, "rename", { code: "EACCES", when: (from, to) => toFolder(from, to) && from.includes(".restoring-") }),
      error: /복원하지 못해 원래 상태로 돌려 두었습니다: /,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      const { job, old } = setUp();
      c.fault(st);
      await assert.rejects(restore.restoreBackup(job), c.error);
      st.mock.restoreAll();
      assert.deepEqual(tree(job.folder), old);
      assert.deepEqual(leftovers(job), []);
    });
  }
});

test("a folder held for a few seconds is moved once it is let go", async (t) => {
  const cases = [
    { name: "the server's folder", when: (/** @type {string} */ from) => path.basename(from) === "서버 하나" },
    { name: "the copy taking the folder's name", when: (/** @type {string} */ from) => from.includes(".restoring-") },
    { name: "the state before it joining the backups", when: (/** @type {string} */ from) => from.includes(".before-restore-") },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      const { job, old, restored, aside } = setUp();
      const held = failOn(st, "rename", { code: "EPERM", times: 7, when: c.when });
      assert.deepEqual(await restore.restoreBackup(job), { kept: aside });
      assert.equal(held.failures, 7);
      assert.deepEqual(tree(job.folder), restored);
      assert.deepEqual(tree(aside), old);
      assert.deepEqual(leftovers(job), []);
    });
  }
});

test("a roll-back that fails says where the data is and the next start finishes the restore", async (t) => {
  const { job, old, restored, aside } = setUp();
  failOn(t, "rename", { code: "EACCES", when: (from, to) => path.basename(to) === "서버 하나" });
  const previous = `${job.folder}.before-restore-${job.stamp}`;
  await assert.rejects(restore.restoreBackup(job), (err) => {
    assert.equal(err.message, `복원하지 못했고 원래 상태로 돌려 놓지도 못했습니다. 서버 데이터는 여기에 있습니다: ${previous} (복원하려던 백업의 사본: ${job.folder}.restoring-${job.stamp})`);
    assert.doesNotMatch(err.message, /원래 상태로 돌려 두었습니다/);
    return true;
  });
  t.mock.restoreAll();
  assert.deepEqual(tree(previous), old, "the data is where the message says");

  const r = await restore.recoverRestore(job.backupDir);
  assert.equal(r?.outcome, "finished");
  assert.deepEqual(tree(job.folder), restored);
  assert.deepEqual(tree(aside), old);
  assert.deepEqual(leftovers(job), []);
  assert.match(restore.recoveryNotice(r), /^앱이 끝나 중간에 끊긴 복원\(20270101-120000\)을 마저 끝냈습니다\. 복원 전 상태: /);
});

test("an app ended at any step of a restore leaves the folder whole, and the next start finishes or undoes it", async (t) => {
  const child = path.join(__dirname, "..", "lib", "restore-until-killed.js");
  let completed = false;
  const seen = new Set();
  for (let step = 1; !completed && step < 200; step++) {
    const { job, old, restored, aside } = setUp();
    const run = spawnSync(process.execPath, [child, JSON.stringify(job), String(step)], { encoding: "utf8" });
    completed = run.stdout === "done";
    // Windows has no signals: the kill is TerminateProcess with exit code 1.
    const killed = process.platform === "win32" ? run.status === 1 : run.signal === "SIGKILL";
    if (!completed) assert.ok(killed, `step ${step}: ended by the kill\n${run.stderr}`);
    if (fs.existsSync(job.folder)) {
      assert.ok([old, restored].some((state) => isDeepStrictEqual(tree(job.folder), state)), `step ${step}: the folder is whole`);
    } else {
      // Windows cannot swap two folders in one step: between the two renames both states lie whole beside it.
      assert.deepEqual(tree(`${job.folder}.before-restore-${job.stamp}`), old, `step ${step}`);
      assert.deepEqual(tree(`${job.folder}.restoring-${job.stamp}`), restored, `step ${step}`);
    }

    const r = await restore.recoverRestore(job.backupDir);
    if (completed) {
      assert.equal(r, null);
      break;
    }
    seen.add(r?.outcome ?? "nothing");
    if (r === null) {
      assert.deepEqual(tree(job.folder), old, `step ${step}: killed before the journal, nothing changed`);
    } else if (r.outcome === "undone") {
      assert.deepEqual(tree(job.folder), old, `step ${step}`);
      assert.match(restore.recoveryNotice(r), /되돌렸습니다\. 서버 폴더는 복원 전 그대로입니다\.$/);
    } else {
      assert.equal(r.outcome, "finished", `step ${step}: ${restore.recoveryNotice(r)}`);
      assert.deepEqual(tree(job.folder), restored, `step ${step}`);
      assert.deepEqual(tree(r.kept ?? ""), old, `step ${step}: the state before the restore is kept`);
      assert.equal(r.kept, aside);
    }
    assert.deepEqual(leftovers(job), [], `step ${step}`);
  }
  assert.ok(completed, "the restore completes once no kill comes");
  assert.deepEqual([...seen].sort(), ["finished", "nothing", "undone"]);
});
