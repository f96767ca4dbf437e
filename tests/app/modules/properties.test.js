"use strict";

// server.properties: reading it byte-true and rewriting only the lines of changed keys.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");

const { readProperties, saveProperties, serverPort } = mainModule("servers/properties.js");

test("server.properties edits keep comments, unknown keys, order and line ends", async (t) => {
  const folder = tempDir("wb-properties-");
  const s = { id: "props", folder };
  const file = path.join(folder, "server.properties");
  const original = [
    "#Minecraft server properties",
    "#Sun Mar 07 14:05:09 KST 2027",
    "enable-jmx-monitoring=false",
    "gamemode=0",
    "motd=A Minecraft \\",
    "    Server",
    "my-plugin-key = keep me",
    "server-port=25565",
    "! another comment",
    "server-port=25566",
    "max-players=20",
    "",
  ].join("\r\n");
  fs.writeFileSync(file, original, "latin1");
  const before = readProperties(s);
  assert.deepEqual(
    { motd: before.motd, port: before["server-port"], mode: before.gamemode, pvp: before.pvp },
    { motd: "A Minecraft Server", port: 25566, mode: "survival", pvp: true },
  );
  const after = saveProperties(s, { motd: "우리 서버 \\ 환영", "server-port": 25570, gamemode: "creative", "max-players": 20, pvp: false });
  assert.equal(after.motd, "우리 서버 \\ 환영");
  assert.equal(after["server-port"], 25570);
  assert.equal(after.gamemode, "creative");
  assert.equal(after.pvp, false);
  assert.equal(
    fs.readFileSync(file, "latin1"),
    [
      "#Minecraft server properties",
      "#Sun Mar 07 14:05:09 KST 2027",
      "enable-jmx-monitoring=false",
      "gamemode=1",
      "motd=\\uc6b0\\ub9ac \\uc11c\\ubc84 \\\\ \\ud658\\uc601",
      "my-plugin-key = keep me",
      "server-port=25570",
      "! another comment",
      "max-players=20",
      "pvp=false",
      "",
    ].join("\r\n"),
  );
  assert.equal(serverPort(s), 25570);

  await t.test("a file written as UTF-8 shows its text", () => {
    fs.writeFileSync(file, "motd=한글 소개\n", "utf8");
    assert.equal(readProperties(s).motd, "한글 소개");
  });
  await t.test("a missing file is created with just the changed keys", () => {
    fs.rmSync(file);
    saveProperties(s, { difficulty: "hard" });
    assert.equal(fs.readFileSync(file, "latin1"), "difficulty=hard\n");
  });
  await t.test("bad values are refused and the file stays", () => {
    const cases = [
      [{ "server-port": 70000 }, /포트/],
      [{ "server-port": "25565; rm" }, /포트/],
      [{ gamemode: "god" }, /게임 모드/],
      [{ motd: "두 줄\n소개" }, /한 줄/],
      [{ pvp: "yes" }, /PvP/],
      [{ "level-seed": "1" }, /바꿀 수 없는 설정/],
      [{ ["__proto__"]: 1 }, /바꿀 수 없는 설정/],
    ];
    for (const [values, error] of cases) assert.throws(() => saveProperties(s, values), error);
    assert.equal(fs.readFileSync(file, "latin1"), "difficulty=hard\n");
  });
});
