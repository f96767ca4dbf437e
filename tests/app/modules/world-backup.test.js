"use strict";

// A backup is whole or not there: held files, a full disk, a game that does not confirm its save.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");
const { failOn, fileOps, fileOpsModule } = require("../lib/file-faults");
const { makeServerFolder } = require("../lib/world-fixture");
const { tree } = require("../lib/tree");

const { takeBackup, removePartialBackups, SAVE_CONFIRMATION } = mainModule("worlds/world-backup.js");
const { MANIFEST } = mainModule("worlds/backup-manifest.js");

fileOpsModule.retry.delayMs = 5;
mainModule("platform/limits.js").limits.folderHeldMs = 50;

/**
 * Lists the entries named in `reparse` as links, as Windows lists every reparse point (OneDrive's
 * online-only files and folders too); lstat calls only those in `links` links.
 * @param {import("node:test").TestContext} t @param {string[]} reparse @param {string[]} [links]
 */
function listedAsLinks(t, reparse, links = []) {
  const { readdir, lstat } = fileOps;
  const asLink = (/** @type {import("node:fs").Dirent} */ e) => ({ name: e.name, isDirectory: () => false, isFile: () => false, isSymbolicLink: () => true });
  t.mock.method(fileOps, "readdir", async (dir) => (await readdir(dir)).map((e) => (reparse.includes(e.name) ? asLink(e) : e)));
  t.mock.method(fileOps, "lstat", async (p) => {
    const st = await lstat(p);
    return links.includes(path.basename(p)) ? Object.assign(st, { isDirectory: () => false, isFile: () => false, isSymbolicLink: () => true }) : st;
  });
}

/** A running game's console: records what it is sent and confirms a save unless told not to. */
function gameConsole({ confirms = true } = {}) {
  const sent = [];
  return {
    sent,
    send: (/** @type {string} */ line) => sent.push(line),
    waitForLine: async (/** @type {RegExp} */ pattern) => {
      await new Promise((r) => setImmediate(r));
      return confirms && pattern.test("[12:00:00] [Server thread/INFO]: Saved the game") && sent.includes("save-all flush");
    },
  };
}

function setUp() {
  const root = tempDir();
  const folder = makeServerFolder(path.join(root, "서버 하나"), "old");
  const backupDir = path.join(root, "backups", "서버 하나-1234abcd");
  const job = { folder, backupDir, name: "20270101-120000", console: null, saveWaitMs: 15000, previous: null, links: true };
  return { root, folder, backupDir, job, target: path.join(backupDir, job.name) };
}

const withoutLock = (/** @type {Record<string, string>} */ t) => Object.fromEntries(Object.entries(t).filter(([k]) => !k.endsWith("session.lock")));

test("a backup of a running server is the folder without session.lock, copied while saving is off", async () => {
  const { folder, job, target } = setUp();
  const game = gameConsole();
  const commandsAtFirstCopy = [];
  const copy = fileOps.copyHashed;
  fileOps.copyHashed = async (from, to) => {
    if (!commandsAtFirstCopy.length) commandsAtFirstCopy.push(...game.sent);
    return copy(from, to);
  };
  try {
    const r = await takeBackup({ ...job, console: game });
    assert.equal(r.path, target);
  } finally {
    fileOps.copyHashed = copy;
  }
  assert.deepEqual(tree(target, [MANIFEST]), withoutLock(tree(folder)));
  assert.ok(fs.existsSync(path.join(folder, "world", "session.lock")), "the live lock is left alone");
  assert.deepEqual(commandsAtFirstCopy, ["save-off", "save-all flush"]);
  assert.deepEqual(game.sent, ["save-off", "save-all flush", "save-on"]);
  assert.deepEqual(fs.readdirSync(job.backupDir), [job.name]);
});

test("a backup that cannot be completed leaves no folder, says why and turns saving back on", async (t) => {
  const isRegion = (/** @type {string} */ from) => from.endsWith("r.0.0.mca");
  const cases = [
    {
      name: "a file that stays held is named",
      fault: (st) => failOn(st, "copyHashed", { code: "EBUSY", when: isRegion }),
      error: new RegExp(`다른 프로그램이 쓰고 있는 파일이 있어 백업하지 못했습니다: ${["world", "region", "r.0.0.mca"].join(path.sep === "\\" ? "\\\\" : "/")}$`),
    },
    { name: "a refused file on Windows's other code", fault: (st) => failOn(st, "copyHashed", { code: "EPERM", when: isRegion }), error: /다른 프로그램이 쓰고 있는 파일이 있어 백업하지 못했습니다/ },
    { name: "the disk fills during the copy", fault: (st) => failOn(st, "copyHashed", { code: "ENOSPC", nth: 4 }), error: /ENOSPC/ },
    { name: "the finished copy cannot take its name", fault: (st) => failOn(st, "rename", { code: "EEXIST" }), error: /EEXIST/ },
    {
      name: "too little free space is refused before anything is copied",
      fault: (st) => st.mock.method(fileOps, "statfs", async () => ({ bavail: 10, bsize: 4096 })),
      error: /백업할 공간이 부족합니다\. 72 KB가 필요한데 40 KB만 남아 있습니다: /,
      nothingSent: true,
    },
    { name: "the game never confirms its save", confirms: false, error: /서버가 15초 안에 저장을 마치지 않아 백업하지 않았습니다/ },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      const { folder, job, target } = setUp();
      const before = tree(folder);
      if (c.fault) c.fault(st);
      const copies = c.fault && !c.nothingSent ? null : st.mock.method(fileOps, "copyHashed");
      const game = gameConsole({ confirms: c.confirms !== false });
      await assert.rejects(takeBackup({ ...job, console: game }), c.error);
      assert.deepEqual(fs.readdirSync(job.backupDir), [], "no partial or finished folder is left");
      assert.ok(!fs.existsSync(target));
      assert.deepEqual(tree(folder), before);
      assert.deepEqual(game.sent, c.nothingSent ? [] : ["save-off", "save-all flush", "save-on"]);
      if (copies) assert.equal(copies.mock.callCount(), 0, "nothing is copied");
    });
  }
});

test("a file outside the worlds that stays held is left out and named; one in any world fails the backup", async (t) => {
  const cases = [
    // An embedded database holds its file with a whole-file lock, as the game holds session.lock.
    { name: "a plugin's database", held: path.join("plugins", "Shop", "shop.db"), leftOut: [path.join("plugins", "Shop", "shop.db")] },
    { name: "a file of a second world, as the fork keeps the nether", held: path.join("world_nether", "level.dat"), error: /다른 프로그램이 쓰고 있는 파일이 있어 백업하지 못했습니다/ },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      const { folder, job, target } = setUp();
      fs.mkdirSync(path.join(folder, "world_nether"));
      fs.writeFileSync(path.join(folder, "world_nether", "level.dat"), "nether");
      failOn(st, "copyHashed", { code: "EBUSY", when: (from) => from.endsWith(c.held) });
      const game = gameConsole({ confirms: true });
      if (c.error) {
        await assert.rejects(takeBackup({ ...job, console: game }), c.error);
        assert.deepEqual(fs.readdirSync(job.backupDir), []);
      } else {
        const r = await takeBackup({ ...job, console: game });
        assert.deepEqual(r.leftOut, c.leftOut);
        const expected = withoutLock(tree(folder));
        for (const rel of c.leftOut ?? []) delete expected[rel.split(path.sep).join("/")];
        assert.deepEqual(tree(target, [MANIFEST]), expected, "everything else, each world whole");
      }
      assert.deepEqual(game.sent, ["save-off", "save-all flush", "save-on"]);
    });
  }
});

test("a file held for a moment is copied on a retry", async (t) => {
  const { folder, job, target } = setUp();
  const held = failOn(t, "copyHashed", { code: "EBUSY", times: 2, when: (from) => from.endsWith("shop.db") });
  await takeBackup(job);
  assert.equal(held.failures, 2);
  assert.deepEqual(tree(target, [MANIFEST]), withoutLock(tree(folder)));
});

test("half-made backups left by an ended app are removed, finished ones kept", async () => {
  const { backupDir } = setUp();
  for (const name of ["20270101-120000", "20270101-130000.partial", "before-restore-20270101-140000"]) fs.mkdirSync(path.join(backupDir, name, "world"), { recursive: true });
  fs.writeFileSync(path.join(backupDir, "20270101-120000.json"), "{}");
  assert.deepEqual(await removePartialBackups(backupDir), ["20270101-130000.partial"]);
  assert.deepEqual(fs.readdirSync(backupDir).sort(), ["20270101-120000", "20270101-120000.json", "before-restore-20270101-140000"]);
  assert.deepEqual(await removePartialBackups(path.join(backupDir, "missing")), []);
});

test("the game's own save message is told from a player's chat line that looks like it", () => {
  const cases = [
    ["[12:00:00] [Server thread/INFO]: Saved the game", true],
    ["[12:00:00] [Server thread/INFO]: Saved the world", true],
    ["[12:00:00 INFO]: Saved the game", true],
    ["[12:00:00] [Server thread/INFO] [minecraft/MinecraftServer]: Saved the game", true],
    ["[12:00:00] [Server thread/INFO]: <Steve> ]: Saved the game", false],
    ["[12:00:00] [Async Chat Thread - #0/INFO]: <Steve> [12:00:00] [Server thread/INFO]: Saved the game", false],
    ["[12:00:00 INFO]: <Steve> Saved the game", false],
    ["[12:00:00 INFO]: [Steve] ]: Saved the game", false],
    ["[12:00:00] [Server thread/INFO]: Saved the game please", false],
    ["[12:00:00] [Server thread/INFO]: Saving the game (this may take a moment!)", false],
  ];
  for (const [line, matches] of cases) assert.equal(SAVE_CONFIRMATION.test(line), matches, line);
});

test("a backup whose finished copy is held for a few seconds takes its name once it is let go", async (t) => {
  const { folder, job, target } = setUp();
  const held = failOn(t, "rename", { code: "EPERM", times: 7 });
  await takeBackup(job);
  assert.equal(held.failures, 7);
  assert.deepEqual(tree(target, [MANIFEST]), withoutLock(tree(folder)));
  assert.deepEqual(fs.readdirSync(job.backupDir), [job.name]);
});

test("files and folders Windows lists as links are backed up when they are not links; a real link is refused", async (t) => {
  await t.test("OneDrive's online-only entries are measured and copied like the others", async (st) => {
    const plain = await takeBackup(setUp().job);
    const { folder, job, target } = setUp();
    listedAsLinks(st, ["region", "shop.db", "level.dat"]);
    const r = await takeBackup(job);
    assert.deepEqual({ bytes: r.bytes, files: r.files }, { bytes: plain.bytes, files: plain.files }, "the space check counts them");
    st.mock.restoreAll();
    assert.deepEqual(tree(target, [MANIFEST]), withoutLock(tree(folder)));
  });

  await t.test("a link to the live world is no backup", async (st) => {
    const { job } = setUp();
    listedAsLinks(st, ["world"], ["world"]);
    const game = gameConsole();
    await assert.rejects(takeBackup({ ...job, console: game }), /다른 곳을 가리키는 링크\(심볼릭 링크나 정션\)가 있어 백업하지 않았습니다\. .*: world$/);
    assert.deepEqual(game.sent, [], "the game is not asked to save for a backup that cannot be taken");
    assert.deepEqual(fs.readdirSync(job.backupDir), []);
  });

  await t.test("a half-made backup that OneDrive holds online is still removed", async (st) => {
    const { backupDir } = setUp();
    fs.mkdirSync(path.join(backupDir, "20270101-130000.partial", "world"), { recursive: true });
    listedAsLinks(st, ["20270101-130000.partial"]);
    assert.deepEqual(await removePartialBackups(backupDir), ["20270101-130000.partial"]);
    assert.deepEqual(fs.readdirSync(backupDir), []);
  });
});

test("a version change's download left in the server's folder is not backed up", async () => {
  const { folder, job, target } = setUp();
  const before = withoutLock(tree(folder));
  fs.mkdirSync(path.join(folder, ".wrenbarrow-a1b2c3"));
  fs.writeFileSync(path.join(folder, ".wrenbarrow-a1b2c3", "server.jar.part"), "half a jar");
  const r = await takeBackup(job);
  assert.deepEqual(tree(target, [MANIFEST]), before);
  assert.equal(r.files, Object.keys(before).filter((k) => !k.endsWith("/")).length);
});
