"use strict";

// Fabric, NeoForge and Forge servers through the app's real action handler: version lists and
// installers from loopback fixtures of their publishers, a Java program of our own playing the
// installer, and the server then started from what it wrote.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { makeInProcessAppDir } = require("./lib/run-app");
const { fakeServerJar } = require("./lib/java");
const { startPublishers } = require("./lib/publishers");
const { addLoaderPublishers } = require("./lib/loader-publishers");
const { waitFor } = require("./lib/wait-for");

const dirs = makeInProcessAppDir();
const ROOT = dirs.root;

const { usePublisherFixture } = require("./standin/load");
const { __control: control } = require("electron");

const WB_DOCS = path.join(ROOT, "Documents", "Wrenbarrow");
const SETTINGS = path.join(ROOT, "userData", "settings.json");
const JAVA_LOG = path.join(ROOT, "java-runs.txt");

/** @type {any} */ let bridge;
/** @type {any} */ let publishers;
/** @type {any} */ let routing;

const call = (action, value) => bridge.call(action, value);
const state = () => call("state");

/** Java runtimes of the app for majors 8, 17 and 21, each noting in JAVA_LOG that it ran, and where. */
function installLoggingJavas() {
  const real = fakeServerJar().java;
  for (const major of [8, 17, 21]) {
    const bin = path.join(ROOT, "Local", "Wrenbarrow", "java", String(major), "bin");
    fs.mkdirSync(bin, { recursive: true });
    const script = `#!/bin/sh\nprintf '%s|%s|%s\\n' ${major} "$PWD" "$*" >> '${JAVA_LOG}'\nexec '${real}' "$@"\n`;
    fs.writeFileSync(path.join(bin, "java.exe"), script, { mode: 0o755 });
  }
}

/** The Java runs since the log was last read. */
function javaRuns() {
  const text = fs.existsSync(JAVA_LOG) ? fs.readFileSync(JAVA_LOG, "utf8") : "";
  fs.rmSync(JAVA_LOG, { force: true });
  return text.split("\n").filter(Boolean);
}

test.before(async () => {
  fs.mkdirSync(path.dirname(SETTINGS), { recursive: true });
  fs.writeFileSync(SETTINGS, JSON.stringify({ servers: [], remoteConsoleConsent: true }));
  installLoggingJavas();
  const serverJar = fakeServerJar().jar;
  publishers = await startPublishers({ jars: { "1.20.1": fs.readFileSync(serverJar) } });
  addLoaderPublishers(publishers, serverJar);
  routing = usePublisherFixture(publishers.port, publishers.ca);
  const main = require(path.join(dirs.app, "main.js"));
  main.limits.stopQuietMs = 4000;
  main.limits.saveWaitMs = 4000;
  main.limits.stopWarningMs = 200;
  main.limits.crashRestartDelayMs = 200;
  await control.whenLoaded();
  bridge = control.worlds.get(control.windows[0].webContents).wrenbarrow;
});

test.after(async () => {
  if (routing) routing.restore();
  if (publishers) await publishers.close();
});

test("each loader's versions come from its publisher, releases only and newest first", async () => {
  assert.deepEqual(await call("versions", { software: "fabric" }), { versions: ["1.21.4", "1.20.1"], latest: "1.21.4" });
  assert.deepEqual(await call("loaderVersions", { software: "fabric", gameVersion: "1.20.1" }), { versions: ["0.16.10", "0.16.9", "0.17.0-beta.1"], latest: "0.16.10" });
  assert.deepEqual(await call("versions", { software: "neoforge" }), { versions: ["1.21.1", "1.20.4"], latest: "1.21.1" });
  const neo = await call("loaderVersions", { software: "neoforge", gameVersion: "1.21.1" });
  assert.deepEqual(neo.versions.slice(0, 2), ["21.1.79", "21.1.78"]);
  assert.ok(!neo.versions.includes("21.1.80-beta"));
  assert.deepEqual(await call("versions", { software: "forge" }), { versions: ["1.20.1", "1.12.2"], latest: "1.20.1" });
  assert.deepEqual(await call("loaderVersions", { software: "forge", gameVersion: "1.20.1" }), { versions: ["1.20.1-47.3.12", "1.20.1-47.3.0"], latest: "1.20.1-47.3.12" });
});

test("each kind of server is installed with the game's Java and then started from what its installer wrote", async (t) => {
  const cases = [
    { software: "fabric", gameVersion: "1.20.1", loaderVersion: "0.16.10", java: 17, installerArgs: "-jar fabric-installer.jar server -dir . -mcversion 1.20.1 -loader 0.16.10", start: "-jar fabric-server-launch.jar nogui" },
    { software: "neoforge", gameVersion: "1.21.1", loaderVersion: "21.1.77", java: 21, installerArgs: "-jar neoforge-installer.jar --installServer", start: "@user_jvm_args.txt @libraries/net/neoforged/neoforge/21.1.77/win_args.txt nogui" },
    { software: "forge", gameVersion: "1.20.1", loaderVersion: "1.20.1-47.3.12", java: 17, installerArgs: "-jar forge-installer.jar --installServer", start: "@user_jvm_args.txt @libraries/net/minecraftforge/forge/1.20.1-47.3.12/win_args.txt nogui" },
    { software: "forge", gameVersion: "1.12.2", loaderVersion: "1.12.2-14.23.5.2860", java: 8, installerArgs: "-jar forge-installer.jar --installServer", start: "-jar forge-1.12.2-14.23.5.2860.jar nogui" },
  ];
  for (const c of cases) {
    await t.test(`${c.software} ${c.loaderVersion}`, async () => {
      javaRuns();
      const r = await call("createServer", { name: `${c.software} ${c.gameVersion}`, software: c.software, gameVersion: c.gameVersion, loaderVersion: c.loaderVersion, memoryMb: 1024 });
      // The installer ran with the right Java, in a working folder inside the server's own.
      const [installerRun, ...more] = javaRuns();
      assert.equal(more.length, 0);
      const [major, cwd, args] = installerRun.split("|");
      assert.equal(Number(major), c.java);
      assert.equal(path.dirname(cwd), r.folder);
      assert.equal(args, c.installerArgs);
      const files = fs.readdirSync(r.folder);
      assert.ok(!files.some((f) => /installer\.jar$|^\.wrenbarrow-/.test(f)), `no installer or working folder left: ${files}`);
      if (c.software === "fabric") assert.ok(fs.readFileSync(path.join(r.folder, "server.jar")).equals(publishers.files["vanilla:1.20.1"]));

      await call("acceptEula", { id: r.id });
      await call("start", { id: r.id });
      await waitFor("the game's Done line", async () => (await state()).servers.find((s) => s.id === r.id).status === "running");
      const [serverMajor, serverCwd, serverArgs] = javaRuns()[0].split("|");
      assert.equal(Number(serverMajor), c.java);
      assert.equal(serverCwd, r.folder);
      assert.ok(serverArgs.endsWith(c.start), serverArgs);
      await call("stop", { id: r.id });
      await waitFor("the stop", async () => (await state()).servers.find((s) => s.id === r.id).status === "stopped");
    });
  }
});

test("a wrong or missing checksum, a cut download and a failing installer each leave nothing behind", async (t) => {
  const cases = [
    { loaderVersion: "21.1.78", gameVersion: "1.21.1", error: /내려받은 NeoForge 설치 프로그램이 손상되어 지웠습니다/ },
    { loaderVersion: "21.1.76", gameVersion: "1.21.1", error: /확인할 값을 알리지 않아 받지 않았습니다/ },
    { loaderVersion: "21.1.79", gameVersion: "1.21.1", error: /내려받다가 연결이 끊겼습니다/ },
    { loaderVersion: "20.4.237", gameVersion: "1.20.4", error: /NeoForge 설치가 실패했습니다\(종료 코드 3\)\.\nFailed to download library/ },
    { loaderVersion: "21.1.77", gameVersion: "1.20.4", error: /게임 버전 1\.20\.4용 21\.1\.77 버전이 없습니다/ },
  ];
  for (const c of cases) {
    await t.test(c.loaderVersion, async () => {
      const before = (await state()).servers.length;
      await assert.rejects(call("createServer", { name: "망가진 서버", software: "neoforge", gameVersion: c.gameVersion, loaderVersion: c.loaderVersion }), c.error);
      assert.ok(!fs.existsSync(path.join(WB_DOCS, "망가진 서버")));
      assert.equal((await state()).servers.length, before);
    });
  }
});

test("a cancel while the installer runs ends it and removes the folder", async () => {
  const creating = call("createServer", { name: "취소할 서버", software: "neoforge", gameVersion: "1.21.1", loaderVersion: "21.1.75" });
  const folder = path.join(WB_DOCS, "취소할 서버");
  const job = await waitFor("the installer to start", async () => {
    const running = (await state()).installs[0];
    return running && running.stage === "NeoForge 설치 중" && fs.readdirSync(folder).length && running;
  });
  await waitFor("the installer's first file", () => fs.readdirSync(folder, { recursive: true }).some((f) => String(f).endsWith("half-installed.txt")));
  assert.equal(await call("cancelCreate", { key: job.key }), true);
  await assert.rejects(creating, /서버 만들기를 취소했습니다/);
  assert.ok(!fs.existsSync(folder));
  assert.deepEqual((await state()).installs, []);
});

test("a loader change whose start ends before Done offers the mods kept before it, and is not restarted", async () => {
  const r = await call("createServer", { name: "모드 서버", software: "fabric", gameVersion: "1.20.1", loaderVersion: "0.16.10", memoryMb: 1024 });
  const server = async () => (await state()).servers.find((s) => s.id === r.id);
  fs.mkdirSync(path.join(r.folder, "mods"));
  fs.writeFileSync(path.join(r.folder, "mods", "lithium.jar"), "lithium");
  await call("acceptEula", { id: r.id });
  await call("start", { id: r.id });
  await waitFor("the first start's Done line", async () => (await server()).status === "running");
  await call("stop", { id: r.id });
  await waitFor("the stop", async () => (await server()).status === "stopped");

  await call("changeVersion", { id: r.id, gameVersion: "1.20.1", loaderVersion: "0.16.9" });
  assert.equal(JSON.parse(fs.readFileSync(SETTINGS, "utf8")).servers.find((s) => s.id === r.id).loaderVersion, "0.16.9");
  // What the change brought in does not load.
  fs.writeFileSync(path.join(r.folder, "mods", "Broken-crashes.jar"), "broken");
  javaRuns();
  await call("start", { id: r.id });
  const failed = await waitFor("the offer", async () => {
    const s = await server();
    return s.status === "stopped" && s.undoOffer?.suspects.length && s;
  });
  assert.deepEqual(failed.undoOffer.suspects, ["Broken"]);
  assert.match(failed.undoOffer.description, /^Fabric 1\.20\.1 0\.16\.10 → 1\.20\.1 0\.16\.9$/);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.equal(javaRuns().length, 1, "no crash restart tried the same mods again");
  assert.equal((await server()).restartAt, null);

  await call("putBackModSet", { id: r.id });
  assert.deepEqual(fs.readdirSync(path.join(r.folder, "mods")), ["lithium.jar"]);
  const back = await server();
  assert.equal(back.undoOffer, null);
  assert.equal(JSON.parse(fs.readFileSync(SETTINGS, "utf8")).servers.find((s) => s.id === r.id).loaderVersion, "0.16.10");
  await call("start", { id: r.id });
  await waitFor("Done with the mods put back", async () => (await server()).status === "running");
  await call("stop", { id: r.id });
  await waitFor("the last stop", async () => (await server()).status === "stopped");
});

test("a modpack becomes a new server with its loader, its checked files and its overrides; a bad one is refused whole", async (t) => {
  const { makeZip } = require("./lib/zip");
  const crypto = require("node:crypto");
  const mod = Buffer.from("a mod the server needs");
  const sha = (algorithm, b) => crypto.createHash(algorithm).update(b).digest("hex");
  publishers.route("cdn.modrinth.com", "/data/AAAA/versions/1/lithium.jar", { body: mod });
  const file = (over = {}) => ({ path: "mods/lithium.jar", hashes: { sha1: sha("sha1", mod), sha512: sha("sha512", mod) }, downloads: ["https://cdn.modrinth.com/data/AAAA/versions/1/lithium.jar"], fileSize: mod.length, ...over });
  const pack = (files, entries = []) => {
    const index = { formatVersion: 1, game: "minecraft", versionId: "1", name: "친구들 팩", dependencies: { minecraft: "1.20.1", "fabric-loader": "0.16.10" }, files };
    const p = path.join(ROOT, `pack-${crypto.randomUUID()}.mrpack`);
    fs.writeFileSync(p, makeZip([{ name: "modrinth.index.json", data: JSON.stringify(index) }, ...entries]));
    return p;
  };
  const importPack = (p) => {
    control.nextOpenDialog = { canceled: false, filePaths: [p] };
    return call("importModpack");
  };
  const overrides = [
    { name: "overrides/config/lithium.properties", data: "from overrides" },
    { name: "overrides/config/both.txt", data: "every side" },
    { name: "server-overrides/config/both.txt", data: "server side" },
    { name: "client-overrides/options.txt", data: "the player's own" },
  ];

  await t.test("a good pack", async () => {
    const r = await importPack(pack([file(), file({ path: "mods/shaders.jar", env: { client: "required", server: "unsupported" } })], overrides));
    assert.equal(r.name, "친구들 팩");
    const s = (await state()).servers.find((x) => x.id === r.id);
    assert.deepEqual([s.software, s.gameVersion], ["fabric", "1.20.1"]);
    assert.ok(fs.readFileSync(path.join(r.folder, "mods", "lithium.jar")).equals(mod));
    assert.deepEqual(fs.readdirSync(path.join(r.folder, "mods")), ["lithium.jar"], "the players' own mods stay out");
    assert.equal(fs.readFileSync(path.join(r.folder, "config", "both.txt"), "utf8"), "server side");
    assert.equal(fs.readFileSync(path.join(r.folder, "config", "lithium.properties"), "utf8"), "from overrides");
    assert.ok(!fs.existsSync(path.join(r.folder, "options.txt")));
    assert.ok(!fs.readdirSync(r.folder).some((f) => f.startsWith(".wrenbarrow-")));
  });

  const refusals = [
    { name: "a file that climbs out", files: [file({ path: "../evil.jar" })], error: /서버 폴더 밖을 가리키는 파일/ },
    { name: "a host not allowed", files: [file(), file({ path: "mods/b.jar", downloads: ["https://evil.example/b.jar"] })], error: /허용되지 않은 곳에서 받는 파일/ },
    { name: "an override that climbs out", files: [file()], entries: [{ name: "overrides/../../evil.txt", data: "x" }], error: /풀 수 없는 이름/ },
    { name: "an override named for a device", files: [file()], entries: [{ name: "overrides/config/NUL.txt", data: "x" }], error: /풀 수 없는 이름/ },
    { name: "Quilt", files: [file()], deps: true, error: /지원하지 않는 로더입니다: quilt-loader/ },
    { name: "a file changed on the way", files: [file({ hashes: { sha1: sha("sha1", mod), sha512: sha("sha512", Buffer.from("other")) } })], error: /모드팩 파일을 받지 못했습니다\(mods\/lithium\.jar\): 내려받은 lithium\.jar.* 손상되어/ },
  ];
  for (const c of refusals) {
    await t.test(c.name, async () => {
      const before = fs.readdirSync(WB_DOCS).sort();
      const servers = (await state()).servers.length;
      routing.requests.length = 0;
      let p = pack(c.files, c.entries);
      if (c.deps) {
        const index = { formatVersion: 1, game: "minecraft", name: "퀼트 팩", dependencies: { minecraft: "1.20.1", "quilt-loader": "0.27.0" }, files: c.files };
        fs.writeFileSync(p, makeZip([{ name: "modrinth.index.json", data: JSON.stringify(index) }]));
      }
      await assert.rejects(importPack(p), c.error);
      assert.deepEqual(fs.readdirSync(WB_DOCS).sort(), before, "no folder left behind");
      assert.equal((await state()).servers.length, servers);
      if (c.name !== "a file changed on the way") assert.deepEqual(routing.requests, [], "refused before anything was fetched");
    });
  }
});
