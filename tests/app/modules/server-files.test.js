"use strict";

// The files page: every path the window names stays inside the server's folder.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");
const { __control: control } = require("electron");

const { listFiles, readTextFile, writeTextFile, openServerFolder } = mainModule("servers/server-files.js");

test("the files page stays inside the server's folder", async (t) => {
  const root = tempDir("wb-files-");
  const folder = path.join(root, "server");
  fs.mkdirSync(folder);
  const s = { id: "files", folder };
  fs.mkdirSync(path.join(folder, "logs"));
  fs.writeFileSync(path.join(folder, "logs", "latest.log"), "첫 줄\n");
  fs.writeFileSync(path.join(folder, "world.bin"), Buffer.from([1, 0, 2]));
  const outside = path.join(root, "secret.txt");
  fs.writeFileSync(outside, "secret");
  fs.symlinkSync(root, path.join(folder, "escape"));
  const operations = {
    listFiles: (/** @type {unknown} */ p) => listFiles(s, p),
    readFile: (/** @type {unknown} */ p) => readTextFile(s, p),
    writeFile: (/** @type {unknown} */ p) => writeTextFile(s, p, "x", ""),
    openFolder: (/** @type {unknown} */ p) => openServerFolder(s, p),
  };

  await t.test("inside works", async () => {
    const top = await listFiles(s, "");
    assert.deepEqual(top.entries.filter((e) => e.dir).map((e) => e.name), ["logs"]);
    const logs = await listFiles(s, "logs");
    assert.deepEqual(logs.entries.map((e) => e.name), ["latest.log"]);
    const opened = await readTextFile(s, "logs/latest.log");
    assert.equal(opened.text, "첫 줄\n");
    await writeTextFile(s, "logs/./latest.log", "고친 내용", opened.version);
    assert.equal(fs.readFileSync(path.join(folder, "logs", "latest.log"), "utf8"), "고친 내용");
    assert.equal((await listFiles(s, "logs/..")).path, "");
  });
  const attempts = ["..", "../secret.txt", "../../../../etc/passwd", "logs/../../secret.txt", outside, "/etc/passwd", "C:\\Windows\\win.ini", "escape/secret.txt", "escape", "server.jar:stream", "a\u0000b"];
  // Wine makes the link, but it leads nowhere: nothing escapes, yet the refusal that Windows gives cannot be seen.
  const linksLeadNowhere = process.env.WB_UNDER_WINE === "1" && "Wine's symbolic links do not lead to their target";
  for (const p of attempts) {
    await t.test(`refuses ${JSON.stringify(p)}`, { skip: p.startsWith("escape") && linksLeadNowhere }, async () => {
      for (const [name, operation] of Object.entries(operations)) {
        await assert.rejects(async () => operation(p), /서버 폴더 밖|잘못된 파일 경로/, name);
      }
    });
  }
  assert.equal(fs.readFileSync(outside, "utf8"), "secret");
  assert.deepEqual(control.openedPaths, []);
  await t.test("binary files and new files are not edited here", async () => {
    await assert.rejects(readTextFile(s, "world.bin"), /글자로 된 파일이 아니어서/);
    await assert.rejects(writeTextFile(s, "new.txt", "x", ""), /찾을 수 없습니다/);
    await assert.rejects(readTextFile(s, "logs"), /파일이 아닙니다/);
  });
  await t.test("a file in another encoding is not opened, so a save cannot mangle it", async () => {
    const legacy = Buffer.from([0x6d, 0x6f, 0x74, 0x64, 0x3d, 0xc7, 0xd1, 0xb1, 0xdb, 0x0a]); // "motd=한글" in CP949
    fs.writeFileSync(path.join(folder, "notes.txt"), legacy);
    await assert.rejects(readTextFile(s, "notes.txt"), /UTF-8로 저장된 파일이 아니어서/);
    assert.deepEqual(fs.readFileSync(path.join(folder, "notes.txt")), legacy);
  });
  await t.test("only folders are opened in the file manager, never a file that would run", async () => {
    fs.writeFileSync(path.join(folder, "run.bat"), "@echo off\r\n");
    await assert.rejects(openServerFolder(s, "run.bat"), /폴더가 아닙니다/);
    await assert.rejects(openServerFolder(s, "missing"), /폴더가 아닙니다/);
    assert.deepEqual(control.openedPaths, []);
    await openServerFolder(s, "logs");
    assert.deepEqual(control.openedPaths, [path.join(folder, "logs")]);
    control.openedPaths.length = 0;
  });
});

test("a folder Windows lists as a link (OneDrive's online-only folders) shows and opens as a folder", async (t) => {
  const folder = path.join(tempDir("wb-files-"), "server");
  fs.mkdirSync(path.join(folder, "world"), { recursive: true });
  fs.writeFileSync(path.join(folder, "world", "level.dat"), "level");
  const s = { id: "onedrive", folder };
  const fsp = require("node:fs/promises");
  const readdir = fsp.readdir;
  // What libuv's Windows listing says of any reparse point.
  t.mock.method(fsp, "readdir", async (/** @type {any[]} */ ...args) =>
    (await readdir.apply(fsp, /** @type {any} */ (args))).map((/** @type {any} */ e) => (e.name === "world" ? { name: e.name, isDirectory: () => false, isSymbolicLink: () => true } : e)),
  );
  const top = await listFiles(s, "");
  assert.deepEqual(top.entries.map(({ name, dir, link }) => ({ name, dir, link })), [{ name: "world", dir: true, link: false }]);
});

test("a save keeps the file's line endings and never writes over what changed since it was opened", async (t) => {
  const cases = [
    { name: "Windows line endings, saved unchanged", on: "motd=A\r\npvp=true\r\n", edit: (/** @type {string} */ t) => t, saved: "motd=A\r\npvp=true\r\n" },
    { name: "Windows line endings, a line added", on: "motd=A\r\npvp=true\r\n", edit: (/** @type {string} */ t) => t + "hardcore=false\n", saved: "motd=A\r\npvp=true\r\nhardcore=false\r\n" },
    { name: "line feeds stay line feeds", on: "motd=A\npvp=true\n", edit: (/** @type {string} */ t) => t.replace("A", "B"), saved: "motd=B\npvp=true\n" },
    { name: "the game rewrote the file after it was opened", on: "[]", changed: '[{"name":"Steve"}]', edit: () => "[]\n", saved: '[{"name":"Steve"}]' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const folder = tempDir("wb-files-eol-");
      const s = { id: "eol", folder };
      const file = path.join(folder, "server.properties");
      fs.writeFileSync(file, c.on);
      const opened = await readTextFile(s, "server.properties");
      assert.ok(!opened.text.includes("\r"), "the editor gets line feeds only, so an unchanged text reads as unchanged");
      if (c.changed) fs.writeFileSync(file, c.changed);
      const r = await writeTextFile(s, "server.properties", c.edit(opened.text), opened.version);
      assert.equal(r.saved, !c.changed);
      assert.equal(fs.readFileSync(file, "utf8"), c.saved);
      if (r.saved) assert.equal((await readTextFile(s, "server.properties")).version, r.version, "the next save names the version just written");
    });
  }
});
