"use strict";

// Backups that share unchanged files by hard links: never with the live world, read-only, checked
// against their manifest on the way out, and still whole after the backups they linked into are gone.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");
const { failOn } = require("../lib/file-faults");
const { makeServerFolder, levelDat, regionFile } = require("../lib/world-fixture");
const { tree } = require("../lib/tree");

const { takeSnapshot, copyOutVerified, verifySnapshot, removeSnapshot } = mainModule("worlds/snapshot.js");
const { MANIFEST } = mainModule("worlds/backup-manifest.js");

const REGION = path.join("world", "region", "r.0.0.mca");

/** Every file under `dir` by its relative path, with its file index (inode). @param {string} dir */
function inodes(dir) {
  /** @type {Map<string, number>} */
  const out = new Map();
  const walk = (/** @type {string} */ rel) => {
    for (const e of fs.readdirSync(path.join(dir, rel), { withFileTypes: true })) {
      const r = path.join(rel, e.name);
      if (e.isDirectory()) walk(r);
      else if (r !== MANIFEST) out.set(r, fs.statSync(path.join(dir, r)).ino);
    }
  };
  walk("");
  return out;
}

/** A path as manifests and the messages name it. @param {string} rel */
const slashed = (rel) => rel.split(path.sep).join("/");

/** @param {string} file */
const isReadOnly = (file) => (fs.statSync(file).mode & 0o222) === 0;

/** Writes `content` into a live file, as the game does, with a clearly later modification time. @param {string} file @param {string | Buffer} content */
function change(file, content) {
  fs.writeFileSync(file, content);
  const later = new Date(fs.statSync(file).mtimeMs + 5000);
  fs.utimesSync(file, later, later);
}

/** A server folder and a first backup of it. */
async function setUp() {
  const root = tempDir();
  const live = makeServerFolder(path.join(root, "서버"), "old");
  const backups = path.join(root, "backups");
  const first = path.join(backups, "20270101-120000");
  await takeSnapshot({ from: live, to: first, previous: null, links: true });
  return { root, live, backups, first, second: path.join(backups, "20270101-180000") };
}


test("a backup after a small change links every unchanged file to the previous backup and copies the changed one; none shares a file with the live world", async () => {
  const { live, first, second } = await setUp();
  change(path.join(live, REGION), regionFile("new"));
  const r = await takeSnapshot({ from: live, to: second, previous: first, links: true });
  assert.deepEqual(tree(second, [MANIFEST]), tree(live));
  const [a, b, world] = [inodes(first), inodes(second), inodes(live)];
  for (const [rel, ino] of b) {
    assert.notEqual(ino, world.get(rel), `${rel} is not the live file`);
    if (rel === REGION) assert.notEqual(ino, a.get(rel), "the changed region is a copy of its own");
    else assert.equal(ino, a.get(rel), `${rel} is the previous backup's file`);
    assert.ok(isReadOnly(path.join(second, rel)), `${rel} is read-only`);
  }
  assert.equal(r.linkedFiles, b.size - 1);
  assert.equal(r.copiedBytes, fs.statSync(path.join(live, REGION)).size);
  assert.equal(r.linkRefusal, null);
});

test("where the place refuses links, every file is copied and the refusal is given once", async (t) => {
  const { live, first, second } = await setUp();
  const refused = failOn(t, "link", { code: "EXDEV" });
  const r = await takeSnapshot({ from: live, to: second, previous: first, links: true });
  assert.equal(refused.failures, 1, "no second attempt after the first refusal");
  assert.equal(/** @type {any} */ (r.linkRefusal).code, "EXDEV");
  assert.equal(r.linkedFiles, 0);
  const a = inodes(first);
  for (const [rel, ino] of inodes(second)) assert.notEqual(ino, a.get(rel), `${rel} is a copy`);
  assert.deepEqual(tree(second, [MANIFEST]), tree(live));
  assert.equal((await verifySnapshot(second)).problems.length, 0);
});

test("a file that takes no more links is copied and the rest still link", async (t) => {
  const { live, first, second } = await setUp();
  failOn(t, "link", { code: "EMLINK", times: 1 });
  const r = await takeSnapshot({ from: live, to: second, previous: first, links: true });
  assert.equal(r.linkedFiles, inodes(first).size - 1);
  assert.equal(r.linkRefusal, null);
});

test("a restore copies out writable files, byte for byte, and refuses a backup whose file was altered, removed or added, naming it", async (t) => {
  const { root, live, first } = await setUp();
  const out = path.join(root, "restored");
  assert.deepEqual(await copyOutVerified(first, out), { verified: true });
  assert.deepEqual(tree(out), tree(live));
  assert.ok(!isReadOnly(path.join(out, REGION)), "the game can write a restored world");
  const backed = inodes(first);
  for (const [rel, ino] of inodes(out)) assert.notEqual(ino, backed.get(rel), `${rel} is a copy, not the backup's file`);

  const damage = [
    { what: "altered", rel: REGION, act: (/** @type {string} */ f) => (fs.chmodSync(f, 0o644), fs.writeFileSync(f, regionFile("bad"))), says: /파일이 백업할 때와 다릅니다/ },
    { what: "removed", rel: path.join("plugins", "Shop", "shop.db"), act: (/** @type {string} */ f) => fs.rmSync(f), says: /파일이 없습니다/ },
    { what: "added", rel: "stray.txt", act: (/** @type {string} */ f) => fs.writeFileSync(f, "x"), says: /백업할 때 없던 파일이 있습니다/ },
  ];
  for (const d of damage) {
    await t.test(d.what, async () => {
      const backup = path.join(root, `backup-${d.what}`);
      await takeSnapshot({ from: live, to: backup, previous: null, links: true });
      d.act(path.join(backup, d.rel));
      const target = path.join(root, `out-${d.what}`);
      await assert.rejects(copyOutVerified(backup, target), (err) => d.says.test(err.message) && err.message.endsWith(slashed(d.rel)));
      const found = await verifySnapshot(backup);
      assert.deepEqual(found.problems.map((p) => p.rel), [slashed(d.rel)]);
    });
  }
});

test("a backup restores whole after every older backup it linked into was deleted, and its shared files stay read-only", async () => {
  const { root, live, backups, first, second } = await setUp();
  change(path.join(live, "server.properties"), "motd=second\n");
  await takeSnapshot({ from: live, to: second, previous: first, links: true });
  const third = path.join(backups, "20270102-000000");
  await takeSnapshot({ from: live, to: third, previous: second, links: true });
  const expected = tree(live);
  await removeSnapshot(first, [second, third]);
  await removeSnapshot(second, [third]);
  assert.deepEqual(fs.readdirSync(backups), [path.basename(third)]);
  for (const rel of inodes(third).keys()) assert.ok(isReadOnly(path.join(third, rel)), `${rel} stays read-only`);
  assert.deepEqual((await verifySnapshot(third)).problems, []);
  const out = path.join(root, "restored");
  await copyOutVerified(third, out);
  assert.deepEqual(tree(out), expected);
});

test("an older version's backup, which has no manifest, is copied out unchecked and said to be so", async () => {
  const root = tempDir();
  const legacy = makeServerFolder(path.join(root, "20260101-120000"), "old");
  const out = path.join(root, "restored");
  assert.deepEqual(await copyOutVerified(legacy, out), { verified: false });
  assert.deepEqual(tree(out), tree(legacy));
  const { verified, problems } = await verifySnapshot(legacy);
  assert.deepEqual([verified, problems], [false, []], "only its worlds are looked at");
});

test("a damaged manifest is never taken for a missing one", async () => {
  const { root, first } = await setUp();
  const manifest = path.join(first, MANIFEST);
  fs.chmodSync(manifest, 0o644);
  fs.writeFileSync(manifest, fs.readFileSync(manifest, "utf8").split("\n").slice(0, 2).join("\n"));
  await assert.rejects(copyOutVerified(first, path.join(root, "out")), /백업의 파일 목록이 망가졌습니다/);
});

test("the check reads the worlds too: level.dat as gzip'd NBT, region tables inside their files", async (t) => {
  const cases = [
    { what: "level.dat that is not gzip", rel: path.join("world", "level.dat"), content: Buffer.from("level"), says: /압축을 풀 수 없습니다/ },
    { what: "level.dat whose root is not a compound", rel: path.join("world", "level.dat"), content: require("node:zlib").gzipSync(Buffer.from([8, 0, 0, 0, 0])), says: /게임 형식이 아닙니다/ },
    { what: "a region pointing past its end", rel: REGION, content: regionFile("x", { sectors: 4, chunkSector: 3, chunkSectors: 2 }), says: /파일 밖을 가리킵니다/ },
    { what: "a region pointing into its own table", rel: REGION, content: regionFile("x", { chunkSector: 1 }), says: /파일 밖을 가리킵니다/ },
    { what: "a region cut inside its header", rel: REGION, content: Buffer.alloc(5000), says: /잘려 있습니다/ },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const root = tempDir();
      const live = makeServerFolder(path.join(root, "서버"), "old");
      fs.writeFileSync(path.join(live, c.rel), c.content);
      const backup = path.join(root, "b");
      await takeSnapshot({ from: live, to: backup, previous: null, links: true });
      const { verified, problems } = await verifySnapshot(backup);
      assert.equal(verified, true);
      assert.equal(problems.length, 1);
      assert.equal(problems[0].rel, slashed(c.rel));
      assert.match(problems[0].problem, c.says);
    });
  }
  await t.test("an empty region file and a sound world pass", async () => {
    const root = tempDir();
    const live = makeServerFolder(path.join(root, "서버"), "old");
    fs.writeFileSync(path.join(live, "world", "region", "r.-1.0.mca"), "");
    fs.writeFileSync(path.join(live, "world", "level.dat"), levelDat("x"));
    const backup = path.join(root, "b");
    await takeSnapshot({ from: live, to: backup, previous: null, links: true });
    assert.deepEqual((await verifySnapshot(backup)).problems, []);
  });
});
