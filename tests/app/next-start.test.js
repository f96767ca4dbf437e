"use strict";

// What an ended app left behind is put right at the next start, and the user is told.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const { makeAppDir, runApp } = require("./lib/run-app");
const { makeServerFolder } = require("./lib/world-fixture");
const { tree } = require("./lib/tree");

test("the next start finishes a restore cut off between its renames and removes half-made backups", async () => {
  const dirs = makeAppDir();
  const id = "1234abcd-0000-4000-8000-000000000000";
  const folder = makeServerFolder(path.join(dirs.root, "Documents", "Wrenbarrow", "서버 하나"), "old");
  const backupDir = path.join(dirs.root, "Documents", "Wrenbarrow", "backups", "서버 하나-1234abcd");
  const source = makeServerFolder(path.join(backupDir, "20270101-120000"), "new");
  const [old, restored] = [tree(folder), tree(source)];
  fs.mkdirSync(path.join(backupDir, "20270101-130000.partial", "world"), { recursive: true });
  fs.mkdirSync(path.join(dirs.root, "userData"));
  fs.writeFileSync(path.join(dirs.root, "userData", "settings.json"), JSON.stringify({ servers: [{ id, name: "서버 하나", folder, gameVersion: "1.20.1" }] }));

  // The app is ended at the first step that leaves the folder away from its place.
  const job = { folder, backupDir, source, backup: "20270101-120000", asideName: "before-restore-20270102-090000", stamp: "20270102-090000" };
  for (let step = 1; fs.existsSync(folder); step++) {
    assert.ok(step < 200, "some step moves the folder");
    fs.rmSync(`${folder}.restoring-${job.stamp}`, { recursive: true, force: true });
    spawnSync(process.execPath, [path.join(__dirname, "lib", "restore-until-killed.js"), JSON.stringify(job), String(step)]);
    if (!fs.existsSync(folder)) break;
    fs.rmSync(path.join(backupDir, "restoring.json"), { force: true });
  }

  const r = await runApp({ scenario: "actions", ...dirs, env: { WB_ACTIONS: JSON.stringify([["state"], ["consoleLog", { id }]]) } });
  const [state, log] = r.events.filter((e) => e.type === "action-result").map((e) => e.value);
  assert.match(state.notice, /앱이 끝나 중간에 끊긴 복원\(20270101-120000\)을 마저 끝냈습니다\. 복원 전 상태: /, r.stderr);
  assert.ok(log.some((l) => l.includes("마저 끝냈습니다")));
  assert.deepEqual(tree(folder), restored);
  assert.deepEqual(tree(path.join(backupDir, job.asideName)), old);
  assert.deepEqual(fs.readdirSync(backupDir).sort(), ["20270101-120000", job.asideName, `${job.asideName}.json`]);
});

test("the next start removes the download of a version change that an ended app cut off", async () => {
  const dirs = makeAppDir();
  const id = "5678abcd-0000-4000-8000-000000000000";
  const folder = makeServerFolder(path.join(dirs.root, "Documents", "Wrenbarrow", "서버 둘"), "old");
  const server = tree(folder);
  fs.mkdirSync(path.join(folder, ".wrenbarrow-x1y2z3"));
  fs.writeFileSync(path.join(folder, ".wrenbarrow-x1y2z3", "server.jar.part"), "half a jar");
  fs.mkdirSync(path.join(dirs.root, "userData"));
  fs.writeFileSync(path.join(dirs.root, "userData", "settings.json"), JSON.stringify({ servers: [{ id, name: "서버 둘", folder, gameVersion: "1.20.1" }] }));

  const r = await runApp({ scenario: "actions", ...dirs, env: { WB_ACTIONS: JSON.stringify([["state"]]) } });
  assert.ok(r.events.some((e) => e.type === "action-result"), r.stderr);
  assert.deepEqual(tree(folder), server);
});
