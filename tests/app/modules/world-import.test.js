"use strict";

// Worlds in and out as zips: out from a backup or a stopped server in a form any unzip reads; in only
// into a stopped server, only a world the game can open, never an entry outside its folder, and the
// state before kept as a backup.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");
const { makeServerFolder, levelDat, regionFile } = require("../lib/world-fixture");
const { makeZip } = require("../lib/zip");
const { tree } = require("../lib/tree");
const { execFileSync } = require("node:child_process");
const { __control: control } = require("electron");

const backups = mainModule("worlds/backups.js");
const { runtimeOf } = mainModule("servers/runtimes.js");

/** A stopped server and a zip holding `entries`. @param {{ name: string, data?: Buffer | string }[]} entries */
function setUp(entries) {
  const root = tempDir("wb-import-");
  control.paths.documents = root;
  const s = /** @type {any} */ ({ id: "5678abcd-0000-4000-8000-000000000000", name: "서버 둘", folder: makeServerFolder(path.join(root, "Wrenbarrow", "서버 둘"), "old") });
  const zip = path.join(root, "map.zip");
  fs.writeFileSync(zip, makeZip(entries));
  return { s, zip, before: tree(s.folder) };
}

const MAP = [
  { name: "Skyblock/level.dat", data: levelDat("map") },
  { name: "Skyblock/region/r.0.0.mca", data: regionFile("m") },
];

test("a map's world, inside its one top folder, takes the place of the server's world; the rest of the folder and the state before are kept", async () => {
  const { s, zip, before } = setUp(MAP);
  const r = await backups.importWorldZip(s, zip);
  const now = tree(s.folder);
  assert.deepEqual(fs.readFileSync(path.join(s.folder, "world", "level.dat")), levelDat("map"));
  assert.ok(!("world/session.lock" in now) && !("world/empty-dir/" in now), "nothing of the old world is left in it");
  assert.equal(now["plugins/Shop/shop.db"], before["plugins/Shop/shop.db"], "the rest of the server stays");
  assert.equal(fs.readFileSync(path.join(s.folder, "world", "region", "r.0.0.mca")).subarray(8192, 8193).toString(), "m");
  assert.ok(r.aside, "the state before is one of the backups");
  assert.deepEqual(tree(path.join(path.dirname(r.kept), r.aside)), before);
});

test("an import is refused, the server left as it was, for a zip that is no sound world or reaches outside, or a running server", async (t) => {
  const cases = [
    { what: "no level.dat", entries: [{ name: "readme.txt", data: "hi" }], says: /level\.dat이 없어 월드로 볼 수 없습니다/ },
    { what: "a broken level.dat", entries: [{ name: "level.dat", data: "not gzip" }], says: /가져올 월드가 망가져 있습니다: level\.dat의 압축을 풀 수 없습니다/ },
    { what: "an entry outside the folder", entries: [...MAP, { name: "../../evil.txt", data: "x" }], says: /압축 파일에 풀 수 없는 이름이 있어 풀지 않았습니다: \.\.\/\.\.\/evil\.txt/ },
    { what: "a device name", entries: [...MAP, { name: "Skyblock/CON.txt", data: "x" }], says: /풀 수 없는 이름/ },
    { what: "a running server", entries: MAP, running: true, says: /서버가 실행 중일 때는 월드를 가져올 수 없습니다/ },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const { s, zip, before } = setUp(c.entries);
      if (c.running) runtimeOf(s.id).proc = /** @type {any} */ ({});
      try {
        await assert.rejects(backups.importWorldZip(s, zip), c.says);
      } finally {
        runtimeOf(s.id).proc = null;
      }
      assert.deepEqual(tree(s.folder), before);
      assert.deepEqual(fs.readdirSync(path.dirname(s.folder)).filter((n) => n !== "backups"), ["서버 둘"], "nothing half-made beside it");
      assert.ok(!fs.existsSync(path.join(path.dirname(zip), "evil.txt")));
    });
  }
});

test("a world exported from a backup or the stopped server comes back in whole, and any unzip reads the zip", async (t) => {
  const { s } = setUp([]);
  const { name } = await backups.backupServer(s);
  const root = path.dirname(path.dirname(s.folder));
  // While it runs, only its backups can be exported.
  runtimeOf(s.id).proc = /** @type {any} */ ({});
  try {
    await assert.rejects(backups.exportWorldZip(s, "", path.join(root, "live.zip")), /서버가 실행 중일 때는 월드를 내보낼 수 없습니다/);
    await backups.exportWorldZip(s, name, path.join(root, "live.zip"));
  } finally {
    runtimeOf(s.id).proc = null;
  }
  fs.rmSync(path.join(root, "live.zip"));
  for (const from of ["backup", "server"]) {
    await t.test(from, async () => {
      const zip = path.join(root, `${from}.zip`);
      assert.deepEqual(await backups.exportWorldZip(s, from === "backup" ? name : "", zip), { file: zip });
      assert.deepEqual(fs.readdirSync(root).filter((n) => n.startsWith(from)), [`${from}.zip`], "no partial file is left");
      if (process.platform !== "win32") assert.match(execFileSync("unzip", ["-t", zip], { encoding: "utf8" }), /No errors detected/);
      const other = setUp([]).s;
      await backups.importWorldZip(other, zip);
      const world = (/** @type {string} */ folder) => Object.fromEntries(Object.entries(tree(path.join(folder, "world"))).filter(([k]) => k !== "session.lock" && k !== "empty-dir/"));
      assert.deepEqual(tree(path.join(other.folder, "world")), world(s.folder));
    });
  }
});
