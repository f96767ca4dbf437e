"use strict";

// A modpack's index decides where files land and where they come from: one bad entry refuses the
// whole pack, before anything is downloaded.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const { readModpackIndex } = mainModule("mods/modpack-index.js");

const SHA1 = "a".repeat(40);
const SHA512 = "b".repeat(128);

/** @param {Record<string, unknown>} over */
const file = (over = {}) => ({
  path: "mods/lithium.jar",
  hashes: { sha1: SHA1, sha512: SHA512 },
  downloads: ["https://cdn.modrinth.com/data/gvQqBUqZ/versions/1/lithium.jar"],
  fileSize: 700000,
  ...over,
});

/** @param {Record<string, unknown>} over */
const pack = (over = {}) => ({
  formatVersion: 1,
  game: "minecraft",
  versionId: "1.0.0",
  name: "친구들 팩",
  dependencies: { minecraft: "1.21.1", "fabric-loader": "0.16.9" },
  files: [
    file(),
    file({ path: "mods/sodium.jar", env: { client: "required", server: "unsupported" } }),
    file({ path: "config/lithium.properties", downloads: ["https://raw.githubusercontent.com/o/r/main/lithium.properties", "https://github.com/o/r/raw/lithium.properties"] }),
  ],
  ...over,
});

test("a pack gives the server its files, game version and loader, without the players' own mods", () => {
  const index = readModpackIndex(pack());
  assert.equal(index.name, "친구들 팩");
  assert.equal(index.gameVersion, "1.21.1");
  assert.deepEqual(index.loader, { kind: "fabric", version: "0.16.9" });
  assert.deepEqual(index.files.map((f) => f.parts.join("/")), ["mods/lithium.jar", "config/lithium.properties"]);
  assert.equal(index.files[1].urls.length, 2, "every listed source is kept to try in turn");
  assert.equal(readModpackIndex(pack({ dependencies: { minecraft: "1.20.1", forge: "47.3.0" } })).loader.kind, "forge");
  assert.equal(readModpackIndex(pack({ dependencies: { minecraft: "1.21.1" } })).loader, null);
});

test("one bad entry refuses the whole pack, naming it", () => {
  const cases = [
    { name: "climbs out", files: [file(), file({ path: "../../AppData/evil.jar" })], says: "서버 폴더 밖을 가리키는 파일이 있습니다: ../../AppData/evil.jar" },
    { name: "absolute", files: [file({ path: "/etc/passwd" })], says: "서버 폴더 밖" },
    { name: "drive letter", files: [file({ path: "C:/Windows/evil.dll" })], says: "서버 폴더 밖" },
    { name: "backslashes out", files: [file({ path: "mods\\..\\..\\evil.jar" })], says: "서버 폴더 밖" },
    { name: "device name", files: [file({ path: "mods/CON.jar" })], says: "서버 폴더 밖" },
    { name: "trailing dot", files: [file({ path: "mods/evil.jar." })], says: "서버 폴더 밖" },
    { name: "twice, in another case", files: [file(), file({ path: "MODS/Lithium.jar" })], says: "같은 파일이 두 번" },
    { name: "another host", files: [file({ downloads: ["https://evil.example/lithium.jar"] })], says: "허용되지 않은 곳에서 받는 파일이 있습니다: mods/lithium.jar" },
    { name: "a host that only begins like an allowed one", files: [file({ downloads: ["https://cdn.modrinth.com.evil.example/x.jar"] })], says: "허용되지 않은 곳" },
    { name: "plain http", files: [file({ downloads: ["http://cdn.modrinth.com/x.jar"] })], says: "허용되지 않은 곳" },
    { name: "one good, one bad source", files: [file({ downloads: ["https://cdn.modrinth.com/x.jar", "https://evil.example/x.jar"] })], says: "허용되지 않은 곳" },
    { name: "no source", files: [file({ downloads: [] })], says: "허용되지 않은 곳" },
    { name: "no SHA-512", files: [file({ hashes: { sha1: SHA1 } })], says: "확인할 값이 없는 파일" },
    { name: "a size that is no size", files: [file({ fileSize: -1 })], says: "파일 크기" },
  ];
  for (const c of cases) {
    assert.throws(() => readModpackIndex(pack({ files: c.files })), (err) => err instanceof Error && err.message.startsWith("모드팩을 가져오지 않았습니다: ") && err.message.includes(c.says), c.name);
  }
  const whole = [
    { name: "not a pack", index: { formatVersion: 2, game: "minecraft" } },
    { name: "a loader we cannot run", index: pack({ dependencies: { minecraft: "1.21.1", "quilt-loader": "0.27.0" } }) },
    { name: "two loaders", index: pack({ dependencies: { minecraft: "1.21.1", forge: "1", neoforge: "2" } }) },
    { name: "a version that is a path", index: pack({ dependencies: { minecraft: "../1.21" } }) },
  ];
  for (const c of whole) assert.throws(() => readModpackIndex(c.index), /^Error: 모드팩을 가져오지 않았습니다: /, c.name);
});
