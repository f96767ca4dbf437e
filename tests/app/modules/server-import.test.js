"use strict";

// Bringing in a server folder the app did not make: what its jar tells of software and version,
// its port, and folders that are not to be brought in.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const ROOT = fs.mkdtempSync(path.join(os.tmpdir(), "wb-import-"));
process.env.WB_DOCUMENTS = path.join(ROOT, "Documents");
process.env.WB_USER_DATA = path.join(ROOT, "userData");
process.env.LOCALAPPDATA = path.join(ROOT, "Local");
test.after(() => fs.rmSync(ROOT, { recursive: true, force: true }));

const { mainModule } = require("./main-module");
const { makeZip } = require("../lib/zip");
const { settings } = mainModule("servers/settings.js");
const { importFolder } = mainModule("software/server-import.js");
const { removeServer } = mainModule("app/server-edits.js");
const { backupsRoot } = mainModule("platform/paths.js");

/** @param {string} name @param {Record<string, Buffer | string>} files */
function folderWith(name, files) {
  const dir = path.join(ROOT, "elsewhere", name);
  fs.mkdirSync(dir, { recursive: true });
  for (const [file, data] of Object.entries(files)) fs.writeFileSync(path.join(dir, file), data);
  return dir;
}
const versionJson = (id) => ({ name: "version.json", data: JSON.stringify({ id, name: id, world_version: 3465 }) });

test("what the jar and its name tell: software, game version and build", async () => {
  const cases = [
    ["official jar with its version.json", { "server.jar": makeZip([versionJson("1.20.1"), { name: "net/minecraft/server/Main.class", data: "x" }]) }, { software: "vanilla", gameVersion: "1.20.1", build: null, jar: "server.jar" }],
    ["Paper's launcher, beside a plugin's jar", { "paper-1.20.4-496.jar": makeZip([versionJson("1.20.4"), { name: "META-INF/versions.list", data: "abc\t1.20.4\tversions/1.20.4/paper-1.20.4.jar\n" }]), "worldedit.jar": "x" }, { software: "paper", gameVersion: "1.20.4", build: 496, jar: "paper-1.20.4-496.jar" }],
    ["an old official jar known by its name only", { "minecraft_server.1.12.2.jar": makeZip([{ name: "net/minecraft/server/MinecraftServer.class", data: "x" }]) }, { software: "vanilla", gameVersion: "1.12.2", build: null, jar: "minecraft_server.1.12.2.jar" }],
    ["a jar that is no archive at all", { "forge-server.jar": "not a zip" }, { software: "custom", gameVersion: "", build: null, jar: "forge-server.jar" }],
  ];
  for (const [what, files, want] of cases) {
    const r = await importFolder(folderWith(what.replace(/\W+/g, "-"), files));
    const s = settings.servers.find((x) => x.id === r.id);
    assert.deepEqual({ software: s.software, gameVersion: s.gameVersion, build: s.build, jar: s.jar }, want, what);
    assert.equal(/게임 버전을 알아내지 못했습니다/.test(r.note), !want.gameVersion, `${what}: unknown version said`);
  }
});

test("the port comes from server.properties, and one another listed server uses is pointed out", async () => {
  const jar = makeZip([versionJson("1.21.4")]);
  const first = await importFolder(folderWith("port-a", { "server.jar": jar, "server.properties": "#Minecraft server properties\nserver-port=25570\nmotd=A\n" }));
  assert.equal(first.note, "");
  const second = await importFolder(folderWith("port-b", { "server.jar": jar, "server.properties": "server-port=25570\n" }));
  assert.match(second.note, /포트 25570번은 'port-a' 서버도 씁니다/);
});

test("refused: a folder a listed server uses or overlaps, the backups, and folders without one server program", async () => {
  const listed = await importFolder(folderWith("listed", { "server.jar": makeZip([versionJson("1.20.1")]) }));
  const folder = settings.servers.find((s) => s.id === listed.id).folder;
  fs.mkdirSync(backupsRoot(), { recursive: true });
  fs.writeFileSync(path.join(backupsRoot(), "server.jar"), "x");
  const cases = [
    ["the same folder", folder, /이미 목록의 'listed' 서버가 쓰고 있습니다/],
    ["the same folder spelled in other case, with a trailing separator", folder.toUpperCase() + path.sep, process.platform === "win32" ? /이미 목록의/ : /폴더를 열지 못했습니다/],
    ["a folder inside it", path.join(folder, "world"), /'listed' 서버 폴더와 겹칩니다/],
    ["the folder holding it", path.dirname(folder), /서버 폴더와 겹칩니다/],
    ["the backups", backupsRoot(), /백업 폴더는 서버로 가져올 수 없습니다/],
    ["no jar", folderWith("empty", { "server.properties": "" }), /서버 프로그램\(\.jar 파일\)이 없습니다/],
    ["two jars, neither named as a server", folderWith("two-jars", { "a.jar": "x", "b.jar": "y" }), /jar 파일이 여러 개 있어/],
    ["no such folder", path.join(ROOT, "nowhere"), /폴더를 열지 못했습니다/],
  ];
  fs.mkdirSync(path.join(folder, "world"), { recursive: true });
  const count = settings.servers.length;
  for (const [what, chosen, message] of cases) await assert.rejects(importFolder(chosen), message, what);
  assert.equal(settings.servers.length, count, "nothing added");
});

test("a server taken off the list comes back with its folder", async () => {
  const r = await importFolder(folderWith("comes-back", { "server.jar": makeZip([versionJson("1.20.1")]), "eula.txt": "eula=true\n" }));
  const s = settings.servers.find((x) => x.id === r.id);
  assert.deepEqual(await removeServer(s, {}), { removed: true, folder: s.folder });
  const back = await importFolder(s.folder);
  const again = settings.servers.find((x) => x.id === back.id);
  assert.deepEqual([again.folder, again.gameVersion, again.name], [s.folder, "1.20.1", "comes-back"]);
  assert.equal(settings.selectedId, back.id, "shown once brought in");
  const saved = JSON.parse(fs.readFileSync(path.join(ROOT, "userData", "settings.json"), "utf8"));
  assert.ok(saved.servers.some((x) => x.id === back.id && x.folder === s.folder), "saved");
});
