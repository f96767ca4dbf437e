"use strict";

// The list of servers in settings.json: earlier forms, unreadable files, and saving.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");
const { failOn, fileOpsModule } = require("../lib/file-faults");
const { __control: control } = require("electron");

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const SETTINGS_MODULE = require.resolve(path.join(__dirname, "..", "..", "..", "src", "payload", "app", "main", "servers", "settings.js"));

/** Loads the settings module afresh over a given settings file, as at the app's start, and runs the actions in order. */
async function withSettings(content, actions) {
  const userData = path.join(tempDir("wb-settings-"), "userData");
  fs.mkdirSync(userData);
  const file = path.join(userData, "settings.json");
  if (content !== null) fs.writeFileSync(file, content);
  control.paths.userData = userData;
  delete require.cache[SETTINGS_MODULE];
  const m = mainModule("servers/settings.js");
  m.loadSettings();
  const run = {
    state: () => ({ servers: m.settings.servers.map((s) => ({ ...s })), selectedId: m.settings.selectedId, notice: m.settingsStatus.notice }),
    select: (v) => m.selectServer(m.serverArg(v)),
    setHostingUrl: (v) => m.setHostingUrl(v),
  };
  const results = actions.map(([name, value]) => {
    try {
      return { value: run[name](value) };
    } catch (error) {
      return { error: /** @type {Error} */ (error) };
    }
  });
  return { file, userData, results };
}

test("a settings file of the single-server form becomes a list of one", async (t) => {
  const forms = {
    "top level": (folder) => ({ serverPath: folder, mcVersion: "1.19.4", serverType: "paper", maxMemory: "4G", javaPath: "" }),
    "under server": (folder) => ({ server: { path: folder, version: "1.18.2", type: "vanilla", memory: 3072 } }),
  };
  for (const [name, form] of Object.entries(forms)) {
    await t.test(name, async () => {
      // An absolute path on either system: "/srv/..." has no drive on Windows, and the app resolves it.
      const folder = path.join(os.tmpdir(), "mc", "예전 서버");
      const original = JSON.stringify(form(folder), null, 1);
      const r = await withSettings(original, [["state"], ["setHostingUrl", { url: "https://panel.example" }], ["state"]]);
      const [first, , after] = r.results.map((x) => x.value);
      assert.equal(first.servers.length, 1);
      const s = first.servers[0];
      assert.match(s.id, UUID);
      assert.equal(first.selectedId, s.id);
      assert.equal(s.folder, folder);
      assert.equal(s.name, "예전 서버");
      if (name === "top level") assert.deepEqual([s.software, s.gameVersion, s.memoryMb], ["paper", "1.19.4", 4096]);
      else assert.deepEqual([s.software, s.gameVersion, s.memoryMb], ["vanilla", "1.18.2", 3072]);
      assert.equal(after.servers[0].id, s.id, "the identifier given once is kept");
      const saved = JSON.parse(fs.readFileSync(r.file, "utf8"));
      assert.equal(saved.schema, 2);
      assert.deepEqual(saved.servers.map((x) => x.id), [s.id]);
      assert.equal(saved.servers[0].folder, folder);
      assert.ok(!("serverPath" in saved) && !("server" in saved));
      assert.equal(fs.readFileSync(r.file + ".before-0.27.0", "utf8"), original, "the old file is kept beside");
    });
  }
});

test("a list written by an earlier version keeps its entries, ids and unknown fields", async () => {
  const content = JSON.stringify({
    servers: [
      { id: "first-1", name: "하나", folder: "/srv/a", gameVersion: "1.20.4", software: "vanilla", plugins: ["x"] },
      { id: "first-1", name: "같은 id", folder: "/srv/b" },
      { name: "폴더 없음" },
      "garbage",
      { id: "bad id!", name: "셋", folder: "/srv/c", memoryMb: 999999 },
    ],
    selectedServerId: "first-1",
    theme: "dark",
  });
  const r = await withSettings(content, [["state"], ["select", { id: "first-1" }]]);
  const state = r.results[0].value;
  assert.deepEqual(state.servers.map((s) => s.name), ["하나", "같은 id", "셋"]);
  const ids = state.servers.map((s) => s.id);
  assert.equal(ids[0], "first-1");
  assert.match(ids[1], UUID);
  assert.match(ids[2], UUID);
  assert.equal(state.servers[2].memoryMb, 65536);
  assert.equal(state.selectedId, "first-1");
  const saved = JSON.parse(fs.readFileSync(r.file, "utf8"));
  assert.equal(saved.theme, "dark");
  assert.deepEqual(saved.servers[0].plugins, ["x"]);
  assert.deepEqual(saved.servers.map((s) => s.id), ids);
  assert.ok(!fs.existsSync(r.file + ".before-0.27.0"), "a list needs no copy");
});

test("the firewall rule a server holds is read back as recorded; an entry from before rules were recorded stays open to a guess", async (t) => {
  const java = "C:\\Users\\a\\AppData\\Local\\Wrenbarrow\\java\\17\\bin\\java.exe";
  const cases = [
    { name: "recorded", entry: { firewall: true, firewallRule: { port: 25570, java } }, rule: { port: 25570, java } },
    { name: "removed, the option still ticked", entry: { firewall: true, firewallRule: null }, rule: null },
    { name: "damaged record", entry: { firewall: true, firewallRule: { port: 70000, java: "" } }, rule: null },
    { name: "ticked before rules were recorded", entry: { firewall: true }, rule: undefined },
    { name: "never ticked", entry: {}, rule: null },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const content = JSON.stringify({ servers: [{ id: "fw-1", name: "방화벽", folder: path.join(os.tmpdir(), "fw"), ...c.entry }] });
      const r = await withSettings(content, [["state"], ["setHostingUrl", { url: "" }]]);
      assert.deepEqual(r.results[0].value.servers[0].firewallRule, c.rule);
      const saved = JSON.parse(fs.readFileSync(r.file, "utf8")).servers[0];
      assert.deepEqual(saved.firewallRule, c.rule);
      assert.equal(saved.firewall, c.entry.firewall === true, "the user's choice is kept apart from the rule");
    });
  }
});

test("an unreadable settings file leaves the list empty and is kept aside before the first save", async (t) => {
  for (const [name, content] of [["broken JSON", "{\"servers\": [ {\"id\": "], ["not an object", "[1,2,3]"], ["binary", "\u0000\u0001\u00ff"]]) {
    await t.test(name, async () => {
      const r = await withSettings(content, [["state"], ["state"]]);
      const state = r.results[0].value;
      assert.deepEqual(state.servers, []);
      assert.match(state.notice, /설정 파일을 읽지 못해/);
      assert.equal(fs.readFileSync(r.file, "utf8"), content, "reading alone never rewrites it");

      const r2 = await withSettings(content, [["setHostingUrl", { url: "https://panel.example" }], ["state"]]);
      const aside = fs.readdirSync(r2.userData).filter((n) => n.startsWith("settings.json.unreadable-"));
      assert.equal(aside.length, 1);
      assert.equal(fs.readFileSync(path.join(r2.userData, aside[0]), "utf8"), content);
      assert.equal(JSON.parse(fs.readFileSync(r2.file, "utf8")).hostingUrl, "https://panel.example");
      assert.match(r2.results[1].value.notice, /보관했습니다/);
    });
  }
});

test("a missing settings file means no servers and nothing written", async () => {
  const r = await withSettings(null, [["state"]]);
  assert.deepEqual(r.results[0].value.servers, []);
  assert.equal(r.results[0].value.notice, "");
  assert.deepEqual(fs.readdirSync(r.userData), []);
});

test("saving replaces the file whole and leaves no temporary file", async () => {
  const r = await withSettings(JSON.stringify({ servers: [], hostingUrl: "" }), [
    ["setHostingUrl", { url: "https://one.example" }],
    ["setHostingUrl", { url: "https://two.example" }],
  ]);
  assert.deepEqual(fs.readdirSync(r.userData), ["settings.json"]);
  assert.equal(JSON.parse(fs.readFileSync(r.file, "utf8")).hostingUrl, "https://two.example");
});

test("a settings file that another program holds for a moment is read, and one it keeps is neither kept aside nor saved over", async (t) => {
  fileOpsModule.retry.delayMs = 5;
  const content = JSON.stringify({ servers: [{ id: "keep-1", name: "소중한 서버", folder: path.join(os.tmpdir(), "keep") }] });
  for (const code of ["EBUSY", "EPERM", "EACCES"]) {
    await t.test(`${code} for a moment`, async (st) => {
      const held = failOn(st, "readFileSync", { code, times: 2 });
      const r = await withSettings(content, [["state"]]);
      assert.equal(held.failures, 2);
      assert.deepEqual(r.results[0].value.servers.map((s) => s.name), ["소중한 서버"]);
    });
    await t.test(`${code} that stays`, async (st) => {
      failOn(st, "readFileSync", { code });
      const r = await withSettings(content, [["state"], ["setHostingUrl", { url: "https://panel.example" }]]);
      assert.deepEqual(r.results[0].value.servers, []);
      assert.match(r.results[0].value.notice, /^다른 프로그램\(백신, 동기화 등\)이 설정 파일을 쓰고 있어 읽지 못했습니다\./);
      assert.match(String(r.results[1].error), /덮어쓰지 않도록 저장하지 않았습니다/);
      assert.deepEqual(fs.readdirSync(r.userData), ["settings.json"], "nothing kept aside, nothing left behind");
      assert.equal(fs.readFileSync(r.file, "utf8"), content);
    });
  }
});

test("the renames of a save wait out a moment's hold and give up cleanly on a lasting one", async (t) => {
  fileOpsModule.retry.delayMs = 5;
  const before = JSON.stringify({ servers: [], hostingUrl: "" });
  await t.test("held for a moment", async (st) => {
    const held = failOn(st, "renameSync", { code: "EBUSY", times: 3 });
    const r = await withSettings(before, [["setHostingUrl", { url: "https://one.example" }]]);
    assert.equal(held.failures, 3);
    assert.deepEqual(fs.readdirSync(r.userData), ["settings.json"]);
    assert.equal(JSON.parse(fs.readFileSync(r.file, "utf8")).hostingUrl, "https://one.example");
  });
  await t.test("held for good", async (st) => {
    failOn(st, "renameSync", { code: "EPERM" });
    const r = await withSettings(before, [["setHostingUrl", { url: "https://one.example" }]]);
    assert.match(String(r.results[0].error), /설정을 저장하지 못했습니다: 접근 권한이 없거나 다른 프로그램이 파일을 쓰고 있습니다/);
    assert.deepEqual(fs.readdirSync(r.userData), ["settings.json"], "no temporary file is left");
    assert.equal(fs.readFileSync(r.file, "utf8"), before);
  });
  await t.test("an unreadable file is kept aside once the hold passes", async (st) => {
    failOn(st, "renameSync", { code: "EACCES", times: 2, when: (from) => from.endsWith("settings.json") });
    const r = await withSettings("{ broken", [["setHostingUrl", { url: "https://one.example" }]]);
    assert.equal(r.results[0].error, undefined);
    assert.equal(fs.readdirSync(r.userData).filter((n) => n.startsWith("settings.json.unreadable-")).length, 1);
  });
});
