"use strict";

// Mods and plugins from Modrinth through the app's real action handler, against a loopback
// Modrinth: the search narrowed to the server, installs with what they require, files that
// arrive broken or not at all leaving the folder as it was, the list, updates and removal.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { makeInProcessAppDir } = require("./lib/run-app");
const { installFakeJava } = require("./lib/java");
const { startPublishers } = require("./lib/publishers");
const { addModrinth } = require("./lib/modrinth");
const { waitFor } = require("./lib/wait-for");

const dirs = makeInProcessAppDir();
const { usePublisherFixture } = require("./standin/load");
const { __control: control } = require("electron");

const DOCS = path.join(dirs.root, "Documents", "Wrenbarrow");
const SERVERS = {
  fabric: { id: "fabric-1", software: "fabric", gameVersion: "1.20.1", folder: path.join(DOCS, "모드 서버") },
  paper: { id: "paper-1", software: "paper", gameVersion: "1.21.4", folder: path.join(DOCS, "플러그인 서버") },
  vanilla: { id: "vanilla-1", software: "vanilla", gameVersion: "1.20.1", folder: path.join(DOCS, "야생 서버") },
};
const MODS = path.join(SERVERS.fabric.folder, "mods");
// The mods a server had before its first change, kept to be put back after a start that fails.
const MOD_SETS = path.join(DOCS, "backups", "mod-sets", `${path.basename(SERVERS.fabric.folder)}-${SERVERS.fabric.id.slice(0, 8)}`);

/** @type {any} */ let bridge;
/** @type {any} */ let publishers;
/** @type {any} */ let modrinth;
/** @type {any} */ let routing;

/** @param {string} action @param {Record<string, unknown>} [value] */
const call = (action, value = {}) => bridge.call(action, { id: SERVERS.fabric.id, ...value });
const filesIn = (/** @type {string} */ dir) => (fs.existsSync(dir) ? fs.readdirSync(dir).sort() : []);

test.before(async () => {
  const java = installFakeJava(dirs.root);
  let port = 21000 + (process.pid % 9000);
  for (const s of Object.values(SERVERS)) {
    fs.mkdirSync(s.folder, { recursive: true });
    fs.copyFileSync(java.jar, path.join(s.folder, "server.jar"));
    fs.writeFileSync(path.join(s.folder, "eula.txt"), "eula=true\n");
    fs.writeFileSync(path.join(s.folder, "server.properties"), `server-port=${port++}\n`);
  }
  const settings = path.join(dirs.root, "userData", "settings.json");
  fs.mkdirSync(path.dirname(settings), { recursive: true });
  const servers = Object.values(SERVERS).map((s) => ({ ...s, name: path.basename(s.folder), jar: "server.jar" }));
  fs.writeFileSync(settings, JSON.stringify({ servers, remoteConsoleConsent: true }));
  publishers = await startPublishers();
  modrinth = addModrinth(publishers);
  routing = usePublisherFixture(publishers.port, publishers.ca);
  const main = require(path.join(dirs.app, "main.js"));
  main.limits.stopQuietMs = 4000;
  main.limits.stopWarningMs = 200;
  await control.whenLoaded();
  bridge = control.worlds.get(control.windows[0].webContents).wrenbarrow;
});

test.after(async () => {
  if (routing) routing.restore();
  if (publishers) await publishers.close();
});

test("the search finds only what runs on the server, and a server without mods says why", async () => {
  const lastSearch = () => new URL(`https://${publishers.hits.filter((h) => h.key === "api.modrinth.com/v2/search").at(-1).url}`).searchParams;
  const fabric = await call("searchMods", { query: "" });
  assert.deepEqual(fabric.hits.map((h) => h.id).sort(), ["broken", "create", "cutoff", "flywheel", "jei", "lithium", "minimap", "needs-old", "pair-a", "pair-b", "phosphor", "slow"]);
  assert.deepEqual(JSON.parse(lastSearch().get("facets")), [["project_type:mod"], ["categories:fabric"], ["versions:1.20.1"], ["server_side:required", "server_side:optional"]]);
  const create = fabric.hits.find((h) => h.id === "create");
  assert.deepEqual({ title: create.title, installed: create.installed, playersToo: create.playersToo }, { title: "Create", installed: false, playersToo: true });

  const paper = await bridge.call("searchMods", { id: SERVERS.paper.id, query: "essentials" });
  assert.deepEqual(paper.hits.map((h) => h.title), ["EssentialsX"]);
  assert.deepEqual(JSON.parse(lastSearch().get("facets"))[0], ["categories:paper", "categories:spigot", "categories:bukkit"]);
  assert.equal((await bridge.call("mods", { id: SERVERS.paper.id })).folder, "plugins");

  await assert.rejects(bridge.call("searchMods", { id: SERVERS.vanilla.id }), /공식 서버는 모드나 플러그인을 받지 않습니다/);
  assert.match((await bridge.call("mods", { id: SERVERS.vanilla.id })).unsupported, /Paper, Fabric, NeoForge, Forge 서버에서/);
});

test("an install brings what it requires, once, and names what the players need and what is optional", async () => {
  await assert.rejects(call("installMod", { projectId: "iris" }), /서버에서 쓰지 않는 모드/);
  assert.deepEqual(filesIn(MOD_SETS), [], "a refused install keeps no set to put back");
  const r = await call("installMod", { projectId: "create" });
  const sets = filesIn(MOD_SETS);
  assert.equal(sets.length, 1, "the set before the change is kept");
  assert.deepEqual(JSON.parse(fs.readFileSync(path.join(MOD_SETS, sets[0], "set.json"), "utf8")).folders, [], "it had no mods folder yet");
  assert.deepEqual(r, { installed: ["Create", "Flywheel"], playersNeed: ["Create", "Flywheel"], optional: ["JEI"], atNextStart: false });
  assert.deepEqual(filesIn(MODS), [".wrenbarrow-mods.json", "create-1.0.0.jar", "flywheel-1.0.0.jar"]);
  assert.ok(fs.readFileSync(path.join(MODS, "create-1.0.0.jar")).equals(publishers.files["modrinth:create-1.0.0.jar"]));

  const minimap = await call("installMod", { projectId: "minimap" });
  assert.deepEqual(minimap.installed, ["Xaero's Minimap"], "the client-only dependency is not installed on the server");
  const list = await call("mods");
  assert.deepEqual(list.playersNeed.map((m) => m.title).sort(), ["Create", "Flywheel", "Minimap HUD", "Xaero's Minimap"]);
  assert.equal((await call("searchMods", { query: "create" })).hits[0].installed, true);
});

test("an install that cannot run on this server is refused with the reason and changes nothing", async () => {
  await call("installMod", { projectId: "lithium" });
  const before = filesIn(MODS);
  const cases = [
    ["iris", /'Iris Shaders'는 서버에서 쓰지 않는 모드입니다\. 친구들이 각자 게임에 설치하면 됩니다\./],
    ["phosphor", /이미 있는 'Lithium'이 'Phosphor'와 함께 쓸 수 없어 설치하지 않았습니다/],
    ["needs-old", /'Old Friend'에 필요한 'Old Library'가 이 서버의 버전용으로는 없어/],
    ["forge-only", /게임 버전 1\.20\.1용 'Forge Only' 파일이 없습니다/],
    ["../../evil", /프로젝트나 버전을 알 수 없습니다/],
  ];
  for (const [projectId, error] of cases) {
    await assert.rejects(call("installMod", { projectId }), error, projectId);
    assert.deepEqual(filesIn(MODS), before, projectId);
  }
});

test("a wrong checksum, a cut-off download and a cancel each leave the folder as it was", async (t) => {
  const before = filesIn(MODS);
  const record = fs.readFileSync(path.join(MODS, ".wrenbarrow-mods.json"), "utf8");
  const cases = [
    { projectId: "broken", error: /내려받은 'Broken Download' 파일이 손상되어 지웠습니다/ },
    // The first of two files arrived whole before the second failed: it goes too.
    { projectId: "pair-a", error: /'Pair B' 파일이 손상되어 지웠습니다/ },
    { projectId: "cutoff", error: /'Cut Off' 파일을 내려받다가 연결이 끊겼습니다/ },
    { projectId: "slow", cancel: true, error: /취소했습니다\. 폴더는 바꾸기 전 그대로입니다/ },
  ];
  for (const c of cases) {
    await t.test(c.projectId, async () => {
      const installing = call("installMod", { projectId: c.projectId });
      if (c.cancel) {
        await waitFor("the download to start", () => filesIn(MODS).some((f) => f.endsWith(".part")));
        assert.equal(await call("cancelModChange"), true);
      }
      await assert.rejects(installing, c.error);
      assert.deepEqual(filesIn(MODS), before);
      assert.equal(fs.readFileSync(path.join(MODS, ".wrenbarrow-mods.json"), "utf8"), record);
    });
  }
});

test("the list, updates for the server's version, and removal", async () => {
  fs.writeFileSync(path.join(MODS, "hand-made.jar"), "by hand");
  let list = await call("mods");
  assert.deepEqual(list.byHand, ["hand-made.jar"]);
  assert.deepEqual(list.ours.map((m) => `${m.title} ${m.versionNumber}`).sort(), ["Create 1.0.0", "Flywheel 1.0.0", "Lithium 0.11.1", "Xaero's Minimap 1.0.0"]);
  assert.deepEqual(await call("modUpdates"), {});

  modrinth.release("lithium");
  assert.deepEqual(await call("modUpdates"), { lithium: "0.11.2" });
  assert.equal((await call("updateMod", { projectId: "lithium" })).versionNumber, "0.11.2");
  assert.ok(!fs.existsSync(path.join(MODS, "lithium-0.11.1.jar")));
  assert.ok(fs.readFileSync(path.join(MODS, "lithium-0.11.2.jar")).equals(publishers.files["modrinth:lithium-0.11.2.jar"]));
  assert.deepEqual(await call("modUpdates"), {});

  await assert.rejects(call("removeMod", { file: "flywheel-1.0.0.jar" }), /'Create'가 'Flywheel'을 필요로 해서 지우지 않았습니다/);
  await call("removeMod", { file: "hand-made.jar" });
  await call("removeMod", { file: "minimap-1.0.0.jar" });
  list = await call("mods");
  assert.deepEqual(list.byHand, []);
  assert.ok(!list.playersNeed.some((m) => m.title === "Minimap HUD"), "what only the removed mod needed is no longer asked of the players");
  await assert.rejects(call("removeMod", { file: "../server.jar" }), /폴더에 그 파일이 없습니다/);
  assert.ok(fs.existsSync(path.join(SERVERS.fabric.folder, "server.jar")));
});

test("while the server runs an install waits for its next start, and an update or removal is refused", async () => {
  await call("start");
  await waitFor("the server to run", async () => (await bridge.call("state")).servers.find((s) => s.id === SERVERS.fabric.id).status === "running");
  try {
    assert.equal((await call("installMod", { projectId: "jei" })).atNextStart, true);
    await assert.rejects(call("removeMod", { file: "jei-1.0.0.jar" }), /서버가 실행 중일 때는 모드를 지울 수 없습니다/);
    modrinth.release("lithium");
    await assert.rejects(call("updateMod", { projectId: "lithium" }), /서버가 실행 중일 때는 모드를 업데이트할 수 없습니다/);
  } finally {
    await call("stop");
    await waitFor("the stop", async () => (await bridge.call("state")).servers.find((s) => s.id === SERVERS.fabric.id).status === "stopped");
  }
});
