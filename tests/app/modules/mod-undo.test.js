"use strict";

// The set kept before a change of mods or loader: it holds the mods, plugins, configs and launcher
// files as they were, comes back whole or not at all, and a few are kept per server.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const ROOT = fs.mkdtempSync(path.join(os.tmpdir(), "wb-modundo-"));
process.env.WB_DOCUMENTS = path.join(ROOT, "Documents");
process.env.WB_USER_DATA = path.join(ROOT, "userData");
fs.mkdirSync(process.env.WB_USER_DATA, { recursive: true });

const { mainModule } = require("./main-module");
const { tree } = require("../lib/tree");
const { settings } = mainModule("servers/settings.js");
const { fileOps } = mainModule("platform/file-ops.js");
const { saveModSet, putBackModSet, untriedSet, markTried, setsDirOf } = mainModule("mods/mod-undo.js");

/** @param {string} folder @param {Record<string, string>} files */
function write(folder, files) {
  for (const [rel, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, rel)), { recursive: true });
    fs.writeFileSync(path.join(folder, rel), text);
  }
}

/** A Fabric server with mods, configs and its launcher files, and a world that a set never holds. @param {string} id */
function fabricServer(id) {
  const folder = path.join(ROOT, "Documents", "Wrenbarrow", id);
  write(folder, {
    "mods/lithium.jar": "lithium 1",
    "config/lithium.properties": "on=true",
    "server.jar": "game 1.20.1",
    "fabric-server-launch.jar": "launcher",
    "fabric-server-launcher.properties": "serverJar=server.jar",
    "world/level.dat": "world",
  });
  const s = { id, name: id, folder, software: "fabric", gameVersion: "1.20.1", loaderVersion: "0.16.9", build: null, jar: "fabric-server-launch.jar", memoryMb: 1024, javaPath: "", domainLabel: "", firewall: false, createdAt: "" };
  settings.servers.push(s);
  return s;
}

test("a set put back restores the mods, plugins, configs, launcher files and settings it was kept with", async () => {
  const s = fabricServer("put-back-a-set");
  const before = tree(s.folder, ["world"]);
  const name = await saveModSet(s, "Sodium 설치");
  assert.equal(untriedSet(s).name, name);

  // A change that adds, removes and edits, and a loader change that rewrites the launcher.
  fs.rmSync(path.join(s.folder, "mods", "lithium.jar"));
  write(s.folder, { "mods/sodium-crashes.jar": "sodium", "config/lithium.properties": "on=false", "plugins/extra.jar": "x", "server.jar": "game 1.21.1" });
  Object.assign(s, { gameVersion: "1.21.1", loaderVersion: "0.17.0" });
  assert.equal(await saveModSet(s, "Iris 설치"), name, "a second change before any start adds up on the set known to start");
  write(s.folder, { "world/level.dat": "world played on" });

  assert.deepEqual(await putBackModSet(s, name), { name, description: "Sodium 설치" });
  assert.deepEqual(tree(s.folder, ["world"]), before);
  assert.equal(fs.readFileSync(path.join(s.folder, "world", "level.dat"), "utf8"), "world played on", "the world is no part of a set");
  assert.deepEqual([s.gameVersion, s.loaderVersion], ["1.20.1", "0.16.9"]);
  const saved = JSON.parse(fs.readFileSync(path.join(process.env.WB_USER_DATA, "settings.json"), "utf8")).servers.find((x) => x.id === s.id);
  assert.equal(saved.loaderVersion, "0.16.9");
  assert.equal(untriedSet(s), null, "the set put back is the one known to start");
  assert.deepEqual(fs.readdirSync(s.folder).filter((n) => n.startsWith(".wrenbarrow-")), [], "nothing set aside is left");
});

test("a file held through every retry leaves the server's mods as they were", async (t) => {
  const s = fabricServer("held-file");
  const name = await saveModSet(s, "Create 설치");
  write(s.folder, { "mods/create.jar": "create" });
  const changed = tree(s.folder);
  const copy = fileOps.copyFile;
  t.after(() => (fileOps.copyFile = copy));
  fileOps.copyFile = async (from, to) => {
    if (from.endsWith("lithium.properties")) throw Object.assign(new Error("EBUSY: resource busy or locked"), { code: "EBUSY" });
    return copy(from, to);
  };
  await assert.rejects(putBackModSet(s, name), /모드 구성을 되돌리지 못해 그대로 두었습니다/);
  assert.deepEqual(tree(s.folder), changed);
  assert.equal(s.loaderVersion, "0.16.9");
});

test("a set is kept again only after a start got through, and only the last three stay", async () => {
  const s = fabricServer("kept-sets");
  const names = [];
  for (let i = 0; i < 5; i++) {
    write(s.folder, { "mods/lithium.jar": `lithium ${i}` });
    names.push(await saveModSet(s, `변경 ${i}`));
    markTried(s);
  }
  assert.equal(new Set(names).size, 5);
  assert.deepEqual(fs.readdirSync(setsDirOf(s)).sort(), names.slice(-3));
  await putBackModSet(s, names[3]);
  assert.equal(fs.readFileSync(path.join(s.folder, "mods", "lithium.jar"), "utf8"), "lithium 3");
  await assert.rejects(putBackModSet(s, names[0]), /되돌릴 모드 구성을 찾지 못했습니다/);
  await assert.rejects(putBackModSet(s, "../../x"), /되돌릴 모드 구성을 찾지 못했습니다/);
});
