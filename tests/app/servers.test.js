"use strict";

// Server management through the app's real action handler: downloads from a loopback
// publisher fixture, a Java program playing the game server, backups, server.properties,
// the files page and the network page (with fake address modules).

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const crypto = require("node:crypto");
const { makeInProcessAppDir } = require("./lib/run-app");
const { installFakeJava, setFakeBehaviour } = require("./lib/java");
const { startPublishers } = require("./lib/publishers");
const { tree } = require("./lib/tree");
const { waitFor } = require("./lib/wait-for");

const dirs = makeInProcessAppDir();
const ROOT = dirs.root;

const { usePublisherFixture } = require("./standin/load");
const { __control: control, app } = require("electron");
const fakes = require("./fakes/control");

const WB_DOCS = path.join(ROOT, "Documents", "Wrenbarrow");
const SETTINGS = path.join(ROOT, "userData", "settings.json");
const delay = (ms) => new Promise((r) => setTimeout(r, ms));

/** @type {any} */ let main;
/** @type {any} */ let bridge;
/** @type {any} */ let publishers;
/** @type {any} */ let routing;
/** @type {{ jar: string, java: string }} */ let java;
const relayed = [];

const call = (action, value) => bridge.call(action, value);
const state = () => call("state");
const serverOf = async (id) => (await state()).servers.find((s) => s.id === id);
const savedEntry = (id) => JSON.parse(fs.readFileSync(SETTINGS, "utf8")).servers.find((s) => s.id === id);

/** The user picks `file` in the app's file dialog. @param {string} file */
async function pickInDialog(file) {
  control.nextOpenDialog = { canceled: false, filePaths: [file] };
  const picked = await call("pickJava");
  control.nextOpenDialog = { canceled: true, filePaths: [] };
  return picked;
}

/** Rejection message as the window shows it. */
async function refused(promise, pattern) {
  await assert.rejects(promise, (err) => {
    assert.match(err.message, /^Error invoking remote method 'action': Error: /);
    assert.match(err.message.replace("Error invoking remote method 'action': Error: ", ""), pattern);
    return true;
  });
}

/** Creates a server whose jar is the fake game server, with the EULA accepted. */
async function gameServer(name) {
  const r = await call("createServer", { name, software: "vanilla", gameVersion: "1.20.1", memoryMb: 1024 });
  await call("acceptEula", { id: r.id });
  return r;
}

/** The network tests name the game's usual port in what they expect; a new server gets the next free one. */
async function networkServer(name) {
  const r = await gameServer(name);
  await call("saveProperties", { id: r.id, values: { "server-port": 25565 } });
  return r;
}

test.before(async () => {
  // The user agreed once to the app turning on a server's remote console.
  fs.mkdirSync(path.dirname(SETTINGS), { recursive: true });
  fs.writeFileSync(SETTINGS, JSON.stringify({ servers: [], remoteConsoleConsent: true }));
  java = installFakeJava(ROOT);
  publishers = await startPublishers({ jars: { "1.20.1": fs.readFileSync(java.jar) } });
  routing = usePublisherFixture(publishers.port, publishers.ca);
  main = require(path.join(dirs.app, "main.js"));
  main.limits.stopQuietMs = 4000;
  main.limits.saveWaitMs = 4000;
  main.limits.stopWarningMs = 200;
  main.limits.crashRestartDelayMs = 100;
  await control.whenLoaded();
  bridge = control.worlds.get(control.windows[0].webContents).wrenbarrow;
  // The window is sent the lines of a short tick at once.
  bridge.onLog((text) => relayed.push(...text.split("\n")));
});

test.after(async () => {
  if (routing) routing.restore();
  if (publishers) await publishers.close();
});

test("versions come from each publisher's list", async () => {
  const vanilla = await call("versions", { software: "vanilla" });
  assert.equal(vanilla.latest, "1.21.4");
  assert.ok(vanilla.versions.includes("1.20.1"));
  assert.ok(!vanilla.versions.includes("24w14a"), "snapshots are not offered");
  const paper = await call("versions", { software: "paper" });
  assert.deepEqual(paper, { versions: ["1.21.4", "1.20.6"], latest: "1.21.4" });
  assert.ok(publishers.hits.every((h) => /^Wrenbarrow\/0\.27\.0 /.test(h.userAgent)));
  await refused(call("versions", { software: "bedrock" }), /서버 종류/);
});

test("a new server gets its own folder and the verified jar", async (t) => {
  // The first server takes the game's usual port; the next is given one no server of the list uses.
  const cases = [
    { name: "야생 서버", software: "vanilla", gameVersion: "1.21.4", bytes: publishers.files["vanilla:1.21.4"], build: null, port: 25565, files: ["server.jar"] },
    { name: "Paper 서버", software: "paper", gameVersion: "1.21.4", bytes: publishers.files["paper:1.21.4"], build: 232, port: 25566, files: ["server.jar", "server.properties"] },
  ];
  for (const c of cases) {
    await t.test(c.software, async () => {
      const r = await call("createServer", { name: c.name, software: c.software, gameVersion: c.gameVersion, memoryMb: 2048 });
      assert.equal(r.folder, path.join(WB_DOCS, c.name));
      assert.ok(fs.readFileSync(path.join(r.folder, "server.jar")).equals(c.bytes));
      assert.deepEqual(fs.readdirSync(r.folder).sort(), c.files);
      const saved = JSON.parse(fs.readFileSync(SETTINGS, "utf8"));
      const entry = saved.servers.find((s) => s.id === r.id);
      assert.equal(entry.folder, r.folder);
      assert.equal(entry.build, c.build);
      assert.equal(saved.selectedId, r.id);
      const s = await serverOf(r.id);
      assert.equal(s.eulaAccepted, false);
      assert.equal(s.port, c.port);
    });
  }
  await t.test("the same name again gets a new folder", async () => {
    const r = await call("createServer", { name: "야생 서버", software: "vanilla", gameVersion: "1.21.4", memoryMb: 2048 });
    assert.equal(r.folder, path.join(WB_DOCS, "야생 서버 (2)"));
  });
  await t.test("a name that Windows cannot use as a folder is made safe", async () => {
    const cases = [
      ["CON", "server"],
      ["a<b>:c?.", "abc"],
      // Windows drops a name's last dots and spaces, and a folder named so cannot be opened.
      ["점 서버.\u3000.", "점 서버"],
      ["점 서버 둘 . . .", "점 서버 둘"],
    ];
    for (const [name, folder] of cases) {
      const r = await call("createServer", { name, software: "vanilla", gameVersion: "1.21.4", memoryMb: 2048 });
      assert.equal(path.basename(r.folder), folder, JSON.stringify(name));
    }
  });
  await t.test("the backups folder's name in other letters' case is not given to a server", async () => {
    // On Windows "Backups" is the backups folder itself, whether or not a backup exists yet.
    const r = await call("createServer", { name: "Backups", software: "vanilla", gameVersion: "1.21.4", memoryMb: 2048 });
    assert.equal(r.folder, path.join(WB_DOCS, "Backups (2)"));
  });});

test("a failed download leaves nothing behind and says why", async (t) => {
  const cases = [
    { name: "wrong checksum", software: "vanilla", gameVersion: "1.21.3-badsum", error: /손상되어 지웠습니다/ },
    { name: "wrong checksum (Paper)", software: "paper", gameVersion: "1.20.6", error: /손상되어 지웠습니다/ },
    { name: "file missing at the publisher", software: "vanilla", gameVersion: "1.21.2-gone", error: /HTTP 404/ },
    { name: "download cut off", software: "vanilla", gameVersion: "1.21.1-cut", error: /연결이 끊겼습니다/ },
    { name: "insecure link", software: "vanilla", gameVersion: "1.21-plain", error: /보안 연결\(https\)/ },
    { name: "version without a server", software: "vanilla", gameVersion: "1.0-noserver", error: /공식 서버 프로그램이 없습니다/ },
    { name: "unknown version", software: "vanilla", gameVersion: "9.9.9", error: /없는 게임 버전입니다: 9\.9\.9/ },
    { name: "unknown Paper version", software: "paper", gameVersion: "1.8.8", error: /HTTP 404/ },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const before = (await state()).servers.length;
      const folders = fs.readdirSync(WB_DOCS).sort();
      await refused(call("createServer", { name: `실패 ${c.name}`, software: c.software, gameVersion: c.gameVersion, memoryMb: 2048 }), c.error);
      assert.equal((await state()).servers.length, before);
      assert.deepEqual(fs.readdirSync(WB_DOCS).sort(), folders, "the new folder is removed again");
      assert.deepEqual((await state()).installs, []);
    });
  }
});

test("bad input for a new server is refused before anything is made", async (t) => {
  const good = { name: "서버", software: "vanilla", gameVersion: "1.21.4", memoryMb: 2048 };
  const cases = [
    [{ ...good, name: "   " }, /서버 이름을 입력하세요/],
    [{ ...good, name: "a\u0007b" }, /쓸 수 없는 글자/],
    [{ ...good, name: "가".repeat(41) }, /40자까지/],
    [{ ...good, software: "bedrock" }, /서버 종류/],
    [{ ...good, gameVersion: "../../x" }, /게임 버전/],
    [{ ...good, memoryMb: 100 }, /메모리/],
    [{ ...good, memoryMb: 2048.5 }, /메모리/],
    ["not an object", /잘못된 요청/],
  ];
  const folders = fs.readdirSync(WB_DOCS).sort();
  for (const [value, error] of cases) {
    await t.test(JSON.stringify(value).slice(0, 60), () => refused(call("createServer", value), error));
  }
  assert.deepEqual(fs.readdirSync(WB_DOCS).sort(), folders);
});

test("actions check who asks and what they name", async () => {
  await refused(call("noSuchAction"), /알 수 없는 요청/);
  await refused(call("start", { id: "../x" }), /잘못된 서버 식별자/);
  await refused(call("start", { id: "0000" }), /서버를 찾을 수 없습니다/);
  await refused(call("start", null), /잘못된 요청/);
  const stranger = { win: null };
  await assert.rejects(control.invoke(stranger, "action", "state"), /알 수 없는 화면/);
  await refused(call("openExternal", { url: "http://example.com" }), /https/);
  await refused(call("openExternal", { url: "https://user:pw@example.com" }), /https/);
  await refused(call("openExternal", { url: "file:///etc/passwd" }), /https/);
  assert.equal(await call("openExternal", { url: "https://aka.ms/MinecraftEULA" }), true);
  assert.deepEqual(control.openedExternal, ["https://aka.ms/MinecraftEULA"]);
});

test("the game server runs with the Java picked by its version, relays its console and stops on request", async () => {
  const { id, folder } = await gameServer("콘솔 서버");
  const s = await serverOf(id);
  assert.equal(s.java, path.join(ROOT, "Local", "Wrenbarrow", "java", "17", "bin", "java.exe"));
  relayed.length = 0;
  await call("start", { id });
  await refused(call("start", { id }), /이미 실행 중/);
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  await waitFor("the console relayed", () => relayed.includes("[12:00:00] [Server thread/INFO]: 월드를 준비하는 중입니다"));
  assert.ok(relayed.some((l) => l.startsWith(`[Wrenbarrow] ${s.java} -Xms1024M -Xmx1024M`)), relayed.join("\n"));
  // Started detached: on Windows that keeps the server out of the job that ends the app's other
  // children with it; on Linux it gives the server a process group of its own.
  const { pid } = JSON.parse(fs.readFileSync(path.join(ROOT, "userData", "running-servers.json"), "utf8"))[id];
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  assert.equal(Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[2]), pid, "the server leads its own process group");
  await call("command", { id, text: "/say 안녕 친구들" });
  await waitFor("echo", () => relayed.includes("[12:00:00] [Server thread/INFO]: [Server] 안녕 친구들"));
  await refused(call("command", { id, text: "" }), /명령어를 입력하세요/);
  await refused(call("command", { id, text: "say a\nstop" }), /쓸 수 없는 글자/);
  const t0 = Date.now();
  assert.equal(await call("stop", { id }), true);
  assert.ok(Date.now() - t0 >= 200, "players are warned a moment before the stop");
  const after = await serverOf(id);
  assert.equal(after.status, "stopped");
  assert.equal(after.lastError, "");
  assert.deepEqual(fs.readFileSync(path.join(folder, "commands.log"), "utf8").split("\n"), ["say 안녕 친구들", "say 서버가 곧 꺼집니다", "stop", ""]);
  const log = await call("consoleLog", { id });
  assert.ok(log.includes("[12:00:00] [Server thread/INFO]: [Server] 서버가 곧 꺼집니다"));
  assert.ok(log.includes("[12:00:00] [Server thread/INFO]: Stopping the server"));
});

test("starting needs the EULA, a jar and a Java runtime", async (t) => {
  const r = await call("createServer", { name: "조건 서버", software: "vanilla", gameVersion: "1.21.4", memoryMb: 1024 });
  // No distributor answers here: the server is made all the same, and the fetch is offered again.
  assert.match(r.note, /^Java 21 런타임을 받지 못했습니다: .+\n서버를 시작할 때 'Java 21 받기'로 다시 받을 수 있습니다\.$/);
  assert.equal((await serverOf(r.id)).javaMissing, 21);
  await t.test("without the EULA", () => refused(call("start", { id: r.id }), /EULA/));
  await call("acceptEula", { id: r.id });
  assert.match(fs.readFileSync(path.join(r.folder, "eula.txt"), "utf8"), /^eula=true$/m);
  await t.test("without a Java runtime for 1.21", async () => {
    // Said in the user's words, with the fetch offered, not the runtime's internal path.
    await refused(call("start", { id: r.id }), /^이 서버\(게임 버전 1\.21\.4\)를 켜려면 Java 21 런타임이 필요합니다\. 'Java 21 받기'를 누르면 받아서 설치합니다\.$/);
    assert.match((await serverOf(r.id)).lastError, /Java 21 런타임이 필요합니다/, "kept for every page of the server");
  });
  await t.test("a program of the user's own is one picked in the app's own dialog, and an existing java.exe", async () => {
    for (const javaPath of ["java.exe", "/bin/sh", java.java]) await refused(call("updateServer", { id: r.id, javaPath }), /'찾아보기'로 골라/);
    for (const [file, why] of [["/bin/sh", /java\.exe/], [path.join(ROOT, "nope", "java.exe"), /없습니다/]]) {
      await pickInDialog(file);
      await refused(call("updateServer", { id: r.id, javaPath: file }), why);
    }
    assert.equal(await pickInDialog(java.java), java.java);
    const updated = await call("updateServer", { id: r.id, javaPath: java.java });
    assert.equal(updated.java, java.java);
    assert.equal(updated.lastError, "", "a missing Java's error goes once there is a Java");
  });
  await t.test("without a jar", async () => {
    fs.renameSync(path.join(r.folder, "server.jar"), path.join(r.folder, "server.jar.off"));
    await refused(call("start", { id: r.id }), /server\.jar/);
  });
});

test("stopping waits while the server saves and asks before ending one that has gone quiet", async (t) => {
  const quietMs = 500;
  main.limits.stopQuietMs = quietMs;
  t.after(() => (main.limits.stopQuietMs = 4000));
  const boxes = () => control.events.filter((e) => e.type === "message-box");

  await t.test("saving for longer than the quiet bound is not cut short", async () => {
    const { id, folder } = await gameServer("오래 저장하는 서버");
    await call("start", { id });
    await waitFor("running", async () => (await serverOf(id)).status === "running");
    setFakeBehaviour(folder, { "stop-ms": quietMs * 3 });
    const asked = boxes().length;
    const stopping = call("stop", { id });
    await waitFor("stopping", async () => (await serverOf(id)).status === "stopping");
    await refused(call("backup", { id }), /서버가 꺼지는 중에는 백업할 수 없습니다/);
    await stopping;
    assert.equal(boxes().length, asked, "no question while it prints");
    const log = await call("consoleLog", { id });
    assert.ok(log.some((l) => l.endsWith("All chunks are saved")), "it finished saving");
    assert.equal((await serverOf(id)).lastError, "");
  });

  await t.test("a quiet server is ended only after the user agrees, and told what may be lost", async () => {
    const { id, folder } = await gameServer("고집 서버");
    await call("start", { id });
    await waitFor("running", async () => (await serverOf(id)).status === "running");
    setFakeBehaviour(folder, { "ignore-stop": true });
    const asked = boxes().length;
    control.messageBoxAnswers.push(0, 1);
    const t0 = Date.now();
    await call("stop", { id });
    assert.ok(Date.now() - t0 >= 2 * quietMs, "asked again only after waiting another quiet spell");
    const questions = boxes().slice(asked);
    assert.equal(questions.length, 2);
    assert.match(questions[0].message, /'고집 서버' 서버가 1초 넘게 아무 출력 없이 꺼지지 않고 있습니다\./);
    assert.match(questions[0].detail, /사라질 수 있습니다/);
    assert.deepEqual(questions[0].buttons, ["계속 기다리기", "강제로 끝내기"]);
    assert.equal((await serverOf(id)).status, "stopped");
    assert.ok((await call("consoleLog", { id })).some((l) => l.includes("사용자의 확인을 받아 서버 프로세스를 강제로 끝냅니다")));
  });
});

const restarts = (log) => log.filter((l) => l === "[Wrenbarrow] 서버를 다시 시작했습니다.").length;

test("a server that ends by itself is started again, at most three times in ten minutes", async () => {
  const { id } = await gameServer("충돌 서버");
  const crashNotices = () => control.events.filter((e) => e.type === "notification" && /^'충돌 서버' 서버가 (예기치 않게 종료되었습니다|꺼졌습니다)$/.test(e.title));
  await call("start", { id });
  for (let crash = 1; crash <= 3; crash++) {
    await waitFor("running", async () => (await serverOf(id)).status === "running");
    await call("command", { id, text: "crash" });
    await waitFor(`restart ${crash}`, async () => restarts(await call("consoleLog", { id })) === crash);
  }
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  await call("command", { id, text: "crash" });
  const down = await waitFor("given up", async () => {
    const x = await serverOf(id);
    return x.status === "stopped" && /10분 안에 4번/.test(x.lastError) && x;
  });
  assert.match(down.lastError, /마지막 콘솔 기록:\n[\s\S]*Exception in server tick loop/);
  await delay(300);
  assert.equal((await serverOf(id)).status, "stopped", "stays down");
  assert.equal(restarts(await call("consoleLog", { id })), 3);
  assert.equal(crashNotices().length, 4, "each crash shows as a Windows notification");
  assert.match(crashNotices()[3].body, /다시 시작하지 않았습니다/);
});

test("a server that was asked to stop, or may not restart, stays down", async (t) => {
  const cases = [
    { name: "중지 버튼", end: (id) => call("stop", { id }), lastError: /^$/ },
    { name: "콘솔의 stop", end: (id) => call("command", { id, text: "stop" }), lastError: /^$/ },
    { name: "자동 재시작 끔", before: (id) => call("updateServer", { id, crashRestart: false }), end: (id) => call("command", { id, text: "crash" }), lastError: /예기치 않게 종료되었습니다\(종료 코드 3\)/ },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { id } = await gameServer(`안 켜질 서버 ${c.name}`);
      if (c.before) assert.equal((await c.before(id)).crashRestart, false);
      await call("start", { id });
      await waitFor("running", async () => (await serverOf(id)).status === "running");
      await c.end(id);
      await waitFor("stopped", async () => (await serverOf(id)).status === "stopped");
      await delay(300);
      const s = await serverOf(id);
      assert.equal(s.status, "stopped");
      assert.match(s.lastError, c.lastError);
      assert.equal(restarts(await call("consoleLog", { id })), 0);
    });
  }
  await refused(call("updateServer", { id: (await state()).servers[0].id, crashRestart: "yes" }), /잘못된 요청/);
});

test("who is online follows the console and the list command corrects it", async () => {
  const { id, folder } = await gameServer("플레이어 서버");
  await call("start", { id });
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  const online = async (names) => waitFor(`online ${names}`, async () => JSON.stringify((await call("players", { id })).names) === JSON.stringify(names));
  await call("command", { id, text: "test-join Steve" });
  await call("command", { id, text: "test-join alex_2" });
  await online(["alex_2", "Steve"]);
  await call("command", { id, text: "test-leave Steve" });
  await call("command", { id, text: "test-unseen-join Notch" });
  await online(["alex_2"]);
  await call("checkPlayers", { id });
  await online(["alex_2", "Notch"]);
  await call("kick", { id, player: "Notch" });
  await online(["alex_2"]);
  // While it runs the game keeps its lists: they change through its console.
  for (const action of ["op", "deop", "ban", "pardon", "whitelistAdd", "whitelistRemove"]) await call("changeList", { id, action, player: "alex_2" });
  for (const player of ["홍길동", ".BedrockKim"]) await call("changeList", { id, action: "whitelistAdd", player });
  await call("setWhitelist", { id, on: true });
  for (const [action, player, why] of [
    ["op", "a b", /닉네임/],
    ["op", "Steve\nstop", /닉네임/],
    ["op", "Steve;stop", /닉네임/],
    ["op", "abcdefghijklmnopq", /닉네임/],
    ["stop", "Steve", /알 수 없는 플레이어 명령/],
    ["toString", "Steve", /알 수 없는 플레이어 명령/],
  ]) {
    await refused(call("changeList", { id, action, player }), why);
  }
  await refused(call("kick", { id, player: "Steve;stop" }), /닉네임/);
  await call("stop", { id });
  await refused(call("kick", { id, player: "Steve" }), /서버가 켜져 있을 때만/);
  assert.deepEqual(await call("players", { id }), { running: false, names: [] });
  const sent = fs.readFileSync(path.join(folder, "commands.log"), "utf8").split("\n").filter((l) => /^(op|deop|kick|ban|pardon|whitelist) /.test(l));
  assert.deepEqual(sent, ["kick Notch", "op alex_2", "deop alex_2", "ban alex_2", "pardon alex_2", "whitelist add alex_2", "whitelist remove alex_2", "whitelist add 홍길동", "whitelist add .BedrockKim", "whitelist on"]);
});

test("resource use shows the process's memory, the uptime and the limit it started with", async () => {
  const { id } = await gameServer("자원 서버");
  await call("start", { id });
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  await call("updateServer", { id, memoryMb: 2048 });
  const use = await call("resources", { id });
  assert.equal(use.running, true);
  assert.equal(use.limitMb, 1024, "the limit the process has, not the one saved for the next start");
  assert.ok(use.memoryBytes > 1024 * 1024, `resident memory from ps: ${use.memoryBytes}`);
  assert.ok(use.uptimeMs >= 0 && use.uptimeMs < 60000);
  await call("stop", { id });
  const stopped = await call("resources", { id });
  assert.deepEqual([stopped.running, stopped.memoryBytes, stopped.limitMb], [false, null, 2048]);
});

test("backup and restore round-trip byte for byte, keeping the current state aside", async () => {
  const { id, folder } = await gameServer("백업 서버");
  fs.mkdirSync(path.join(folder, "world", "region"), { recursive: true });
  fs.mkdirSync(path.join(folder, "world", "empty"));
  fs.writeFileSync(path.join(folder, "world", "region", "r.0.0.mca"), crypto.randomBytes(300000));
  fs.writeFileSync(path.join(folder, "ops.json"), "[]");
  const original = tree(folder);

  const { name } = await call("backup", { id });
  let list = await call("backups", { id });
  assert.deepEqual(list.map((b) => b.name), [name]);
  assert.equal(list[0].beforeRestore, false);
  assert.ok(list[0].bytes > 300000);

  fs.writeFileSync(path.join(folder, "world", "region", "r.0.0.mca"), crypto.randomBytes(1000));
  fs.rmSync(path.join(folder, "ops.json"));
  fs.writeFileSync(path.join(folder, "new.txt"), "added after the backup");
  const changed = tree(folder);

  await call("start", { id });
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  await refused(call("restore", { id, name }), /실행 중일 때는 복원할 수 없습니다/);
  await call("stop", { id });
  const changedAfterRun = tree(folder);

  await refused(call("restore", { id, name: "../../etc" }), /잘못된 백업 이름/);
  await refused(call("restore", { id, name: "20000101-000000" }), /찾을 수 없습니다/);
  const r = await call("restore", { id, name });
  assert.deepEqual(tree(folder), original);
  list = await call("backups", { id });
  const aside = list.find((b) => b.beforeRestore);
  assert.equal(aside.name, r.aside);
  assert.deepEqual(tree(aside.path), changedAfterRun);
  assert.notDeepEqual(changed, original);

  await call("deleteBackup", { id, name });
  assert.deepEqual((await call("backups", { id })).map((b) => b.name), [aside.name]);
});

test("a version change that cannot begin leaves the server usable", async (t) => {
  const { id } = await gameServer("버전 서버");
  t.mock.method(fs, "mkdtempSync", () => {
    throw Object.assign(new Error("ENOSPC: no space left on device, mkdtemp"), { code: "ENOSPC" });
  });
  await refused(call("changeVersion", { id, software: "vanilla", gameVersion: "1.20.1" }), /ENOSPC/);
  t.mock.restoreAll();
  assert.equal((await serverOf(id)).busy, "");
  await call("start", { id });
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  await call("stop", { id });
});

test("a version change shows its progress and can be cancelled, leaving the server as it was", async () => {
  const { id, folder } = await gameServer("버전 취소 서버");
  const jar = fs.readFileSync(path.join(folder, "server.jar"));
  const changing = call("changeVersion", { id, software: "vanilla", gameVersion: "1.21.5-slow" });
  const job = await waitFor("download under way", async () => (await state()).versionChanges.find((c) => c.id === id && c.received > 0));
  assert.equal(job.stage, "서버 파일 받는 중");
  assert.ok(job.received < job.total);
  assert.equal(await call("cancelVersionChange", { id }), true);
  await refused(changing, /버전 바꾸기를 취소했습니다/);
  const s = await serverOf(id);
  assert.deepEqual([s.gameVersion, s.busy], ["1.20.1", ""]);
  assert.ok(fs.readFileSync(path.join(folder, "server.jar")).equals(jar));
  assert.deepEqual(fs.readdirSync(folder).filter((n) => n.startsWith(".wrenbarrow-")), [], "no download left behind");
  assert.deepEqual((await state()).versionChanges, []);
  assert.equal(await call("cancelVersionChange", { id }), false);
});

test("starting the app at sign-in is the system's login item, hidden in the tray", async () => {
  assert.equal((await state()).startAtSignIn, false);
  assert.equal(await call("setStartAtSignIn", { on: true }), true);
  assert.deepEqual(control.events.filter((e) => e.type === "login-item").pop(), { type: "login-item", openAtLogin: true, args: ["--signed-in"] });
  assert.equal((await state()).startAtSignIn, true);
  assert.equal(await call("setStartAtSignIn", { on: false }), false);
  await refused(call("setStartAtSignIn", { on: "yes" }), /잘못된 요청/);
  const { id } = await gameServer("함께 켜는 서버");
  assert.equal((await call("updateServer", { id, autoStart: true })).autoStart, true);
  assert.equal(JSON.parse(fs.readFileSync(SETTINGS, "utf8")).servers.find((x) => x.id === id).autoStart, true);
});

test("a backup of a running server is taken with saving off, after the game confirms its save", async (t) => {
  const { id, folder } = await gameServer("켜진 백업 서버");
  const commands = () => fs.readFileSync(path.join(folder, "commands.log"), "utf8").trim().split("\n");
  setFakeBehaviour(folder, { "start-delay-ms": 1500 });
  await call("start", { id });
  await waitFor("starting", async () => (await serverOf(id)).status === "starting");
  await refused(call("backup", { id }), /서버가 시작되는 중에는 백업할 수 없습니다/);
  await waitFor("running", async () => (await serverOf(id)).status === "running");

  await t.test("a slow save is waited for; the game's lock is left out", async () => {
    setFakeBehaviour(folder, { "save-delay-ms": 400 });
    const { name } = await call("backup", { id });
    const backup = path.join(WB_DOCS, "backups", fs.readdirSync(path.join(WB_DOCS, "backups")).find((d) => d.startsWith("켜진 백업 서버-")), name);
    assert.ok(fs.existsSync(path.join(folder, "world", "session.lock")));
    assert.ok(!fs.existsSync(path.join(backup, "world", "session.lock")));
    assert.equal(fs.readFileSync(path.join(backup, "world", "region", "r.0.0.mca"), "utf8"), fs.readFileSync(path.join(folder, "world", "region", "r.0.0.mca"), "utf8"), "the world as just saved");
    // The game logs each command as it reads it, a moment after it was sent.
    await waitFor("saving back on", () => commands().at(-1) === "save-on");
    assert.deepEqual(commands(), ["save-off", "save-all flush", "save-on"]);
  });

  await t.test("no confirmation, no backup, and saving is back on", async () => {
    setFakeBehaviour(folder, { "save-confirm": false });
    main.limits.saveWaitMs = 500;
    const before = await call("backups", { id });
    try {
      await refused(call("backup", { id }), /서버가 1초 안에 저장을 마치지 않아 백업하지 않았습니다/);
    } finally {
      main.limits.saveWaitMs = 4000;
    }
    assert.deepEqual(await call("backups", { id }), before);
    assert.deepEqual(commands().slice(-3), ["save-off", "save-all flush", "save-on"]);
    assert.equal((await serverOf(id)).busy, "");
  });

  await t.test("stopping and console commands are refused while the backup copies the world", async () => {
    setFakeBehaviour(folder, { "save-delay-ms": 1500 });
    const backup = call("backup", { id });
    await waitFor("backing up", async () => (await serverOf(id)).busy === "백업");
    await refused(call("stop", { id }), /^지금은 백업 중입니다\. 백업이 끝난 뒤 다시 시도하세요\.$/);
    await refused(call("command", { id, text: "save-on" }), /^지금은 백업 중입니다/);
    await backup;
    assert.equal((await serverOf(id)).status, "running");
    await waitFor("saving back on", () => commands().at(-1) === "save-on");
    assert.deepEqual(commands().slice(-3), ["save-off", "save-all flush", "save-on"]);
  });
  setFakeBehaviour(folder, {});
  await call("stop", { id });
});

test("each server's remote console gets a port that no other server in the list uses", async () => {
  const a = await gameServer("콘솔 포트 A");
  const b = await gameServer("콘솔 포트 B");
  // B's game port and ten more, as an earlier choice would have given B's console.
  await call("saveProperties", { id: a.id, values: { "server-port": 25575 } });
  await call("start", { id: b.id });
  await waitFor("running", async () => (await serverOf(b.id)).status === "running");
  await call("stop", { id: b.id });
  const rconPort = (/** @type {string} */ folder) => {
    const file = path.join(folder, "server.properties");
    return fs.existsSync(file) ? /^rcon\.port=(\d+)$/m.exec(fs.readFileSync(file, "latin1"))?.[1] : undefined;
  };
  const others = (await state()).servers.filter((s) => s.id !== b.id);
  const taken = new Set(others.flatMap((s) => [String(s.port), rconPort(s.folder)]));
  assert.ok(taken.has("25575"));
  const port = rconPort(b.folder);
  assert.ok(port && !taken.has(port) && port !== "25565", `console port ${port} among ${[...taken]}`);
});

test("the network page opens the port only on approval and closes it with the server", async (t) => {
  const { id } = await networkServer("네트워크 서버");
  await refused(call("openPort", { id, approved: true }), /서버를 먼저 시작하세요/);
  await call("start", { id });
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  await refused(call("openPort", { id }), /동의/);
  await refused(call("openPort", { id, approved: "yes" }), /동의/);
  fakes.reset();

  await t.test("PCP/NAT-PMP first", async () => {
    const net = await call("openPort", { id, approved: true });
    assert.equal(net.open, true);
    assert.equal(net.method, "PCP");
    assert.equal(net.shareAddress, "203.0.113.7");
    assert.deepEqual(fakes.calls.find((c) => c.name === "createPortMapper").args[0], { gateway: "192.0.2.1", internalPort: 25565 });
    assert.equal((await serverOf(id)).portOpen, true);
  });
  await t.test("UPnP-IGD when the gateway does not speak PCP/NAT-PMP", async () => {
    fakes.reset();
    fakes.network.createPortMapper = () => ({ start: async () => { throw new Error("공유기가 NAT-PMP에 답하지 않습니다."); }, stop: async () => {}, on() {} });
    fakes.igd.discover = async () => ({ fake: true });
    const listeners = {};
    const lease = fakes.igd.createLease;
    fakes.igd.createLease = (device, options) => ({ ...lease(device, options), on: (event, listener) => (listeners[event] ||= []).push(listener) });
    const net = await call("openPort", { id, approved: true });
    assert.equal(net.method, "UPnP-IGD");
    assert.equal(net.externalAddress, "203.0.113.8");
    assert.deepEqual(net.methods.slice(0, 2).map((m) => [m.name, m.ok, m.message]), [
      ["PCP / NAT-PMP", false, "공유기가 NAT-PMP에 답하지 않습니다."],
      ["UPnP-IGD", true, ""],
    ]);
    assert.deepEqual(fakes.calls.find((c) => c.name === "igd.createLease").args[0], { externalPort: 25565, internalPort: 25565, internalClient: "192.0.2.10", ownerTag: `Wrenbarrow ${id}` });
    // The renewal read a new address from the router: the page follows.
    listeners.changed[0]({ externalAddress: "198.51.100.23", externalPort: 25565 });
    assert.equal((await call("network", { id })).shareAddress, "198.51.100.23");
    // A lease the router stops renewing must not keep showing the port as open.
    assert.equal(listeners.lost.length, 1);
    listeners.lost[0](new Error("공유기가 답하지 않습니다."));
    const after = await call("network", { id });
    assert.equal(after.open, false);
    assert.equal(after.shareAddress, "");
  });
  await t.test("nothing worked: every method's reason is shown", async () => {
    fakes.reset();
    fakes.network.createPortMapper = () => ({ start: async () => { throw new Error("PCP 실패"); }, stop: async () => {}, on() {} });
    const net = await call("openPort", { id, approved: true });
    assert.equal(net.open, false);
    assert.equal(net.shareAddress, "");
    assert.deepEqual(net.methods.map((m) => [m.name, m.ok]), [
      ["PCP / NAT-PMP", false],
      ["UPnP-IGD", false],
      ["Windows UPnP 도우미", false],
      ["IPv6 직접 연결", false],
    ]);
    assert.match(net.methods[2].message, /Windows UPnP 도우미를 실행하지 못했습니다/);
  });
  await t.test("a shared (CGNAT) address is explained and not offered to friends", async () => {
    fakes.reset();
    fakes.network.createPortMapper = (o) => ({ start: async () => ({ method: "nat-pmp", externalAddress: "100.64.1.2", externalPort: o.internalPort, lifetime: 120 }), stop: async () => {}, on() {} });
    const net = await call("openPort", { id, approved: true });
    assert.match(net.addressNote, /CGNAT/);
    assert.equal(net.shareAddress, "");
  });
  await t.test("stopping the server removes the mapping", async () => {
    fakes.reset();
    await call("openPort", { id, approved: true });
    await call("stop", { id });
    await waitFor("mapping removed", () => fakes.calls.some((c) => c.name === "mapper.stop"));
    const net = await call("network", { id });
    assert.equal(net.open, false);
  });
  await t.test("a mapping that completes after the server stopped is taken down again", async (t) => {
    for (const method of ["PCP / NAT-PMP", "UPnP-IGD"]) {
      await t.test(method, async () => {
        fakes.reset();
        await call("start", { id });
        await waitFor("running", async () => (await serverOf(id)).status === "running");
        // The router answers only after the server has gone.
        const late = async () => {
          await call("stop", { id });
          return { method: "pcp", externalAddress: "203.0.113.7", externalPort: 25565, lifetime: 120 };
        };
        if (method === "UPnP-IGD") {
          fakes.network.createPortMapper = () => ({ start: async () => { throw new Error("PCP 실패"); }, stop: async () => {}, on() {} });
          fakes.igd.discover = async () => ({ fake: true });
          const lease = fakes.igd.createLease;
          fakes.igd.createLease = (device, options) => ({ ...lease(device, options), start: late });
        } else {
          const mapper = fakes.network.createPortMapper;
          fakes.network.createPortMapper = (options) => ({ ...mapper(options), start: late });
        }
        await refused(call("openPort", { id, approved: true }), /다시 닫았습니다/);
        const stopped = method === "UPnP-IGD" ? "lease.stop" : "mapper.stop";
        assert.ok(fakes.calls.some((c) => c.name === stopped), `${stopped} was not called`);
        assert.equal((await call("network", { id })).open, false);
      });
    }
  });
});

test("the share address follows what the router granted, and IPv6 only behind a confirmed pinhole", async (t) => {
  const { id } = await networkServer("주소 따라가기 서버");
  await call("start", { id });
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  const updates = () => fakes.calls.filter((c) => c.name === "domain.update");

  await t.test("another external port goes into the share address and the SRV check; a new address into the DNS record, once", async () => {
    fakes.reset();
    const listeners = {};
    fakes.network.createPortMapper = () => ({
      start: async () => ({ method: "pcp", externalAddress: "203.0.113.7", externalPort: 40001, lifetime: 120 }),
      stop: async () => {},
      on: (event, listener) => (listeners[event] ||= []).push(listener),
    });
    let net = await call("openPort", { id, approved: true });
    assert.equal(net.shareAddress, "203.0.113.7:40001");
    await call("setDomain", { id, label: "follow-me" });
    net = await call("checkDomain", { id });
    assert.equal(fakes.calls.find((c) => c.name === "domain.check").args[1].port, 40001);
    assert.equal(net.shareAddress, "follow-me.ddns.example:40001");

    await call("updateDomain", { id, token: "tok-follow-1a2b3c" });
    const sent = updates().length;
    listeners.changed[0]({ method: "pcp", externalAddress: "198.51.100.23", externalPort: 40001, lifetime: 120 });
    await waitFor("the DNS update", () => updates().length > sent);
    await delay(100);
    assert.deepEqual(updates().slice(sent).map((c) => c.args), [["follow-me", { ipv4: "198.51.100.23", ipv6: null }]]);
    net = await call("network", { id });
    assert.equal(net.externalAddress, "198.51.100.23");
    await call("setDomain", { id, label: "" });
  });

  await t.test("IPv6", async (t) => {
    const V6 = "2001:db8:1::10";
    const cases = [
      { name: "a PCP pinhole", pcp: true, igd: true, open: true, message: `${V6} (공유기 방화벽을 PCP로 열었습니다)` },
      { name: "an IGD pinhole", pcp: false, igd: true, open: true, message: `${V6} (공유기 방화벽을 UPnP-IGD로 열었습니다)` },
      {
        name: "no pinhole: listening is not enough",
        pcp: false,
        igd: false,
        open: false,
        message: `이 PC는 IPv6 주소 ${V6}으로 접속을 받지만, 공유기 방화벽이 친구의 접속을 들여보내는지는 확인하지 못했습니다 (PCP: PCP 실패, UPnP-IGD: 공유기가 UPnP로 IPv6 방화벽을 열어 주지 않습니다.).`,
      },
    ];
    for (const c of cases) {
      await t.test(c.name, async () => {
        fakes.reset();
        fakes.network.createPortMapper = (o) => ({
          start: async () => {
            fakes.calls.push({ name: "createPortMapper", args: [o] });
            if (!o.localAddress || !c.pcp) throw new Error("PCP 실패");
            return { method: "pcp", externalAddress: V6, externalPort: o.internalPort, lifetime: 120 };
          },
          stop: async () => fakes.calls.push({ name: "pinhole6.stop", args: [o] }),
          on() {},
        });
        fakes.network.checkIpv6 = async () => ({ address: V6, listening: true });
        fakes.network.defaultRoutes6 = async () => [{ gateway: "fe80::1%12", interfaceIndex: 12, metric: 25 }];
        fakes.igd.discover = async () => ({ gateway: "192.0.2.1", location: "", controlURL: "" });
        const lease = fakes.igd.createLease;
        fakes.igd.createLease = (device, options) => ({ ...lease(device, options), start: async () => { throw new Error("UPnP 실패"); } });
        if (!c.igd) {
          fakes.igd.createPinhole = () => ({ start: async () => { throw new Error("공유기가 UPnP로 IPv6 방화벽을 열어 주지 않습니다."); }, stop: async () => {}, on() {} });
        }
        const net = await call("openPort", { id, approved: true });
        assert.deepEqual(net.methods.find((m) => m.name === "IPv6 직접 연결"), { name: "IPv6 직접 연결", ok: c.open, message: c.message, skipped: false });
        assert.deepEqual([net.open, net.ipv6Open, net.shareAddress], c.open ? [true, true, V6] : [false, false, ""]);
        if (c.pcp) {
          assert.deepEqual(fakes.calls.filter((x) => x.name === "createPortMapper").map((x) => x.args[0]).at(-1), { gateway: "fe80::1%12", localAddress: V6, internalPort: 25565 });
        }
        if (c.open && !c.pcp) assert.deepEqual(fakes.calls.find((x) => x.name === "igd.createPinhole").args[0], { gateway6: "fe80::1%12", internalClient: V6, internalPort: 25565 });
        if (c.open) {
          // Without a usable IPv4 address the A record is left alone, and the page says so.
          await call("setDomain", { id, label: "six-only" });
          const after = await call("updateDomain", { id, token: "tok-six-4d5e6f" });
          assert.deepEqual(updates().at(-1).args, ["six-only", { ipv4: null, ipv6: V6 }]);
          assert.equal(after.domain.updateNote, "밖에서 쓸 수 있는 IPv4 주소가 없어 IPv4(A) 기록은 그대로 두고 IPv6 주소만 알렸습니다.");
          await call("setDomain", { id, label: "" });
          await call("closePort", { id });
          assert.ok(fakes.calls.some((x) => x.name === (c.pcp ? "pinhole6.stop" : "pinhole.stop")), "the pinhole is closed with the port");
        }
      });
    }
  });
  await call("stop", { id });
});

test("the server's name is shared only while it lets players in at the address its latest check found", async (t) => {
  const { id } = await networkServer("이름 공유 서버");
  await call("start", { id });
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  await call("setDomain", { id, label: "share-me" });
  const NAME = "share-me.ddns.example";
  const V6 = "2001:db8:1::20";
  /** The router grants `externalAddress:externalPort`, or nothing when the address is null. */
  const router = (externalAddress, externalPort = 25565) => {
    fakes.network.createPortMapper = (o) => ({
      start: async () => {
        if (!externalAddress || o.localAddress) throw new Error("PCP 실패");
        return { method: "pcp", externalAddress, externalPort, lifetime: 120 };
      },
      stop: async () => {},
      on() {},
    });
  };
  const ipv6Pinhole = () => {
    fakes.network.checkIpv6 = async () => ({ address: V6, listening: true });
    fakes.network.defaultRoutes6 = async () => [{ gateway: "fe80::1%12", interfaceIndex: 12, metric: 25 }];
    fakes.igd.discover = async () => ({ gateway: "192.0.2.1", location: "", controlURL: "" });
    fakes.igd.createLease = () => ({ start: async () => { throw new Error("UPnP 실패"); }, stop: async () => {}, on() {} });
  };
  const checked = (matches) => {
    fakes.domain.check = async () => ({ a: [], aaaa: [], srv: [], matches: { a: false, aaaa: false, srv: false, ...matches } });
  };
  const cases = [
    { name: "open, the name not checked yet: the router's address", setUp: () => router("203.0.113.7"), share: "203.0.113.7" },
    { name: "open, the A record checked", setUp: () => router("203.0.113.7"), matches: { a: true }, share: NAME },
    { name: "open, the A record points elsewhere", setUp: () => router("203.0.113.7"), matches: { a: false }, share: "203.0.113.7" },
    { name: "another port granted, without SRV", setUp: () => router("203.0.113.7", 40005), matches: { a: true }, share: `${NAME}:40005` },
    { name: "another port granted, SRV checked", setUp: () => router("203.0.113.7", 40005), matches: { a: true, srv: true }, share: NAME },
    { name: "behind CGNAT, though the A record matches", setUp: () => router("100.64.1.2"), matches: { a: true }, share: "" },
    { name: "behind a second router, though the A record matches", setUp: () => router("192.168.0.2"), matches: { a: true }, share: "" },
    { name: "the port could not be opened", setUp: () => router(null), matches: { a: true }, share: "" },
    { name: "IPv6 behind a pinhole, the AAAA record checked", setUp: () => (router(null), ipv6Pinhole()), matches: { aaaa: true }, share: NAME },
    { name: "IPv6 behind a pinhole, only the A record matches", setUp: () => (router(null), ipv6Pinhole()), matches: { a: true }, share: V6 },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      fakes.reset();
      c.setUp();
      let net = await call("openPort", { id, approved: true });
      if (c.matches) {
        checked(c.matches);
        net = await call("checkDomain", { id });
      }
      assert.equal(net.shareAddress, c.share);
      assert.equal((await serverOf(id)).shareAddress, c.share);
    });
  }
  await t.test("opening again forgets the last check: it was of the port granted then", async () => {
    fakes.reset();
    router("203.0.113.7", 40005);
    await call("openPort", { id, approved: true });
    checked({ a: true, srv: true });
    assert.equal((await call("checkDomain", { id })).shareAddress, NAME);
    router("203.0.113.7", 40006);
    const net = await call("openPort", { id, approved: true });
    assert.equal(net.domain.check, null);
    assert.equal(net.shareAddress, "203.0.113.7:40006");
  });
  await t.test("a new address from the router: the name waits for a check against it", async () => {
    fakes.reset();
    /** @type {Record<string, Function[]>} */
    const listeners = {};
    fakes.network.createPortMapper = () => ({
      start: async () => ({ method: "pcp", externalAddress: "203.0.113.7", externalPort: 25565, lifetime: 120 }),
      stop: async () => {},
      on: (event, listener) => (listeners[event] ||= []).push(listener),
    });
    await call("openPort", { id, approved: true });
    checked({ a: true });
    assert.equal((await call("checkDomain", { id })).shareAddress, NAME);
    listeners.changed[0]({ method: "pcp", externalAddress: "198.51.100.23", externalPort: 25565, lifetime: 120 });
    const net = await call("network", { id });
    assert.deepEqual([net.shareAddress, net.domain.check], ["198.51.100.23", null], "the record may still point at the old address");
    assert.equal((await call("checkDomain", { id })).shareAddress, NAME);
  });
  await t.test("opened, but the router did not say at which address: an update keeps the record and says so", async () => {
    fakes.reset();
    fakes.network.createPortMapper = () => ({ start: async () => { throw new Error("PCP 실패"); }, stop: async () => {}, on() {} });
    fakes.igd.discover = async () => ({ gateway: "192.0.2.1", location: "", controlURL: "" });
    const lease = fakes.igd.createLease;
    fakes.igd.createLease = (device, options) => ({ ...lease(device, options), start: async () => ({ externalPort: 25565, leaseSeconds: 120, externalAddress: null }) });
    const opened = await call("openPort", { id, approved: true });
    assert.deepEqual([opened.open, opened.externalAddress], [true, null]);
    const net = await call("updateDomain", { id, token: "tok-keep-9z8y7x" });
    assert.deepEqual(fakes.calls.filter((c) => c.name === "domain.update"), [], "the service was not asked to clear it");
    assert.equal(net.domain.updateNote, "공유기가 공인 주소를 알려 주지 않아 주소 서비스의 기록을 바꾸지 않고 그대로 두었습니다.");
  });
  await t.test("a stopped server's name is not shared", async () => {
    fakes.reset();
    router("203.0.113.7");
    await call("openPort", { id, approved: true });
    checked({ a: true });
    assert.equal((await call("checkDomain", { id })).shareAddress, NAME);
    await call("stop", { id });
    await waitFor("mapping released", async () => !(await call("network", { id })).open);
    assert.equal((await call("network", { id })).shareAddress, "");
  });
});

test("an approved port opens again at every start, after a crash too, until the user closes it", async (t) => {
  const { id, folder } = await networkServer("다시 여는 서버");
  const balloons = () => control.events.filter((e) => e.type === "tray-balloon" && e.title.includes("다시 여는 서버"));
  fakes.reset();
  await call("start", { id });
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  await call("openPort", { id, approved: true });
  assert.equal(savedEntry(id).keepPortOpen, true, "the approval is kept with the server");

  await t.test("after a crash the restarted server has its port and share address back", async () => {
    fakes.reset();
    await call("command", { id, text: "crash" });
    await waitFor("mapping removed", () => fakes.calls.some((c) => c.name === "mapper.stop"));
    await waitFor("restarted", async () => (await serverOf(id)).startedAt !== null);
    await waitFor("the port open again", async () => (await serverOf(id)).portOpen);
    const s = await serverOf(id);
    assert.deepEqual([s.portOpen, s.shareAddress, s.portError], [true, "203.0.113.7", ""]);
    assert.equal(fakes.calls.filter((c) => c.name === "mapper.start").length, 1);
  });
  await t.test("a port that does not open again shows on the card and in the tray", async () => {
    fakes.reset();
    fakes.network.createPortMapper = () => ({ start: async () => { throw new Error("PCP 실패"); }, stop: async () => {}, on() {} });
    const before = balloons().length;
    await call("stop", { id });
    await call("start", { id });
    await waitFor("the failure shown", async () => (await serverOf(id)).portError !== "");
    const s = await serverOf(id);
    assert.equal(s.portOpen, false);
    assert.match(s.portError, /^포트를 다시 열지 못해 친구가 들어올 수 없습니다\. PCP \/ NAT-PMP: PCP 실패 \/ UPnP-IGD: .* \/ Windows UPnP 도우미: /);
    assert.deepEqual(balloons().slice(before).map((b) => b.title), ["'다시 여는 서버' 서버의 포트를 다시 열지 못했습니다"]);
    // The user's own opening that works clears it.
    fakes.reset();
    await call("openPort", { id, approved: true });
    assert.equal((await serverOf(id)).portError, "");
  });
  await t.test("opened by the user before the game was up: not opened a second time", async () => {
    await call("stop", { id });
    fakes.reset();
    setFakeBehaviour(folder, { "start-delay-ms": 1000 });
    try {
      await call("start", { id });
      await call("openPort", { id, approved: true });
      await waitFor("running", async () => (await serverOf(id)).status === "running");
      await delay(300);
      assert.equal(fakes.calls.filter((c) => c.name === "mapper.start").length, 1);
      assert.equal((await serverOf(id)).portOpen, true);
    } finally {
      setFakeBehaviour(folder, {});
    }
  });
  await t.test("closed by the user, it stays closed at the next start", async () => {
    await call("closePort", { id });
    assert.equal(savedEntry(id).keepPortOpen, false);
    await call("stop", { id });
    fakes.reset();
    await call("start", { id });
    await waitFor("running", async () => (await serverOf(id)).status === "running");
    await delay(300);
    assert.deepEqual(fakes.calls.filter((c) => c.name === "createPortMapper"), []);
  });
  await call("stop", { id });
});

test("the status says stopped only once the mapping is removed", async () => {
  const { id } = await networkServer("늦게 닫히는 서버");
  fakes.reset();
  /** @type {() => void} */
  let removed = () => {};
  const mapper = fakes.network.createPortMapper;
  fakes.network.createPortMapper = (options) => ({ ...mapper(options), stop: () => new Promise((resolve) => (removed = () => resolve(undefined))) });
  await call("start", { id });
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  await call("openPort", { id, approved: true });
  await call("command", { id, text: "crash" });
  await call("updateServer", { id, crashRestart: false });
  await waitFor("the process ended", async () => (await serverOf(id)).startedAt === null);
  await delay(200);
  assert.equal((await serverOf(id)).status, "stopping", "the router still holds the mapping");
  removed();
  await waitFor("stopped", async () => (await serverOf(id)).status === "stopped");
  await call("closePort", { id });
});

test("two servers of the list never share a port: a start names the server that holds it", async (t) => {
  const first = await networkServer("먼저 켠 서버");
  const second = await networkServer("나중 서버");
  await call("start", { id: first.id });
  await waitFor("running", async () => (await serverOf(first.id)).status === "running");
  await t.test("the window is told which server holds the port, with a free one to offer", async () => {
    const r = await call("start", { id: second.id });
    const taken = new Set((await state()).servers.filter((s) => s.id !== second.id).map((s) => s.port));
    assert.deepEqual({ ...r, freePort: taken.has(r.freePort) }, { started: false, port: 25565, portHeldBy: { id: first.id, name: "먼저 켠 서버" }, freePort: false });
    assert.equal((await serverOf(second.id)).status, "stopped");
  });
  await call("stop", { id: first.id });
  await t.test("with the holder stopped the start goes ahead", async () => {
    assert.deepEqual(await call("start", { id: second.id }), { started: true });
    await waitFor("running", async () => (await serverOf(second.id)).status === "running");
  });
  await t.test("a restart after a crash that finds the port taken in its pause names the holder, on the card and in the tray", async () => {
    main.limits.crashRestartDelayMs = 1500;
    try {
      await call("command", { id: second.id, text: "crash" });
      await waitFor("ended", async () => (await serverOf(second.id)).status === "stopped");
      await call("start", { id: first.id });
      const text = "서버를 다시 시작하지 못했습니다: '먼저 켠 서버' 서버가 포트 25565번을 쓰고 있어 시작하지 않았습니다. 그 서버를 끄거나 이 서버의 포트를 바꾸세요.";
      await waitFor("the restart refused", async () => (await serverOf(second.id)).lastError === text);
      const notice = control.events.filter((e) => e.type === "notification" && e.title === "'나중 서버' 서버를 다시 시작하지 못했습니다").pop();
      assert.equal(notice?.body, "'먼저 켠 서버' 서버가 포트 25565번을 쓰고 있어 시작하지 않았습니다. 그 서버를 끄거나 이 서버의 포트를 바꾸세요.");
    } finally {
      main.limits.crashRestartDelayMs = 100;
    }
  });
  await call("stop", { id: first.id });
});

test("a port changed while the server runs takes effect at its next start; until then the running port is opened and named", async () => {
  const { id } = await networkServer("포트 바꾼 서버");
  const fw = path.join(dirs.app, "firewall.exe");
  const argsFile = path.join(ROOT, "firewall-running-port.txt");
  fs.writeFileSync(fw, `#!/bin/sh\nprintf '%s\\n' "$@" > '${argsFile}'\nexit 0\n`, { mode: 0o755 });
  await call("start", { id });
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  await call("saveProperties", { id, values: { "server-port": 25590 } });
  fakes.reset();
  const net = await call("openPort", { id, approved: true, firewall: true });
  assert.deepEqual(fakes.calls.find((c) => c.name === "createPortMapper").args[0], { gateway: "192.0.2.1", internalPort: 25565 });
  assert.equal(fs.readFileSync(argsFile, "utf8").split("\n")[1], "25565");
  assert.equal(net.shareAddress, "203.0.113.7");
  assert.equal((await serverOf(id)).port, 25565);
  // A bind failure names the port the game tried.
  await call("command", { id, text: "say FAILED TO BIND TO PORT" });
  await call("command", { id, text: "crash" });
  await waitFor("ended", async () => (await serverOf(id)).status === "stopped");
  const s = await serverOf(id);
  assert.equal(s.lastError, "다른 프로그램이 포트 25565번을 쓰고 있어 서버가 열리지 않았습니다.");
  assert.equal(s.port, 25590);
  fs.rmSync(fw);
});

test("the Windows UPnP helper runs through the script host and is read as UTF-16", async (t) => {
  const { id } = await networkServer("도우미 서버");
  const bin = fs.mkdtempSync(path.join(ROOT, "bin-"));
  const argsFile = path.join(ROOT, "cscript-args.jsonl");
  const script = [
    `#!${process.execPath}`,
    `const fs = require("fs");`,
    `const args = process.argv.slice(2);`,
    `fs.appendFileSync(${JSON.stringify(argsFile)}, JSON.stringify(args) + "\\n");`,
    `const say = (text, stream) => process[stream].write(Buffer.from(text, "utf16le"));`,
    `if (args[4] === "add" && process.env.WB_HELPER_TAKEN) { say("TAKEN\\r\\n", "stderr"); process.exit(3); }`,
    `say(args[4] === "add" ? "ADDED 203.0.113.9\\r\\n" : "REMOVED\\r\\n", "stdout");`,
  ].join("\n");
  // Started by its full path in the system folder, never looked up on PATH.
  fs.mkdirSync(path.join(bin, "System32"));
  fs.writeFileSync(path.join(bin, "System32", "cscript.exe"), script, { mode: 0o755 });
  fs.writeFileSync(path.join(bin, "cscript.exe"), "#!/bin/sh\nexit 9\n", { mode: 0o755 });
  const oldPath = process.env.PATH;
  const oldRoot = process.env.SystemRoot;
  process.env.PATH = `${bin}${path.delimiter}${oldPath}`;
  process.env.SystemRoot = bin;
  try {
    await call("start", { id });
    await waitFor("running", async () => (await serverOf(id)).status === "running");
    fakes.reset();
    fakes.network.createPortMapper = () => ({ start: async () => { throw new Error("PCP 실패"); }, stop: async () => {}, on() {} });
    await t.test("add, then remove when the server stops", async () => {
      const net = await call("openPort", { id, approved: true });
      assert.equal(net.method, "Windows UPnP 도우미");
      assert.equal(net.externalAddress, "203.0.113.9");
      await call("stop", { id });
      await waitFor("remove", () => fs.readFileSync(argsFile, "utf8").trim().split("\n").length === 2);
      const runs = fs.readFileSync(argsFile, "utf8").trim().split("\n").map((l) => JSON.parse(l));
      const helper = path.join(dirs.app, "upnp-helper.js");
      assert.deepEqual(runs, [
        ["//Nologo", "//U", "//E:JScript", helper, "add", "25565", `Wrenbarrow ${id}`, "192.0.2.10"],
        ["//Nologo", "//U", "//E:JScript", helper, "remove", "25565", `Wrenbarrow ${id}`, "192.0.2.10"],
      ]);
    });
    await t.test("a port owned by another program is left alone and explained", async () => {
      await call("start", { id });
      await waitFor("running", async () => (await serverOf(id)).status === "running");
      process.env.WB_HELPER_TAKEN = "1";
      const net = await call("openPort", { id, approved: true });
      assert.equal(net.open, false);
      assert.equal(net.methods.find((m) => m.name === "Windows UPnP 도우미").message, "다른 프로그램이 이 포트를 이미 쓰고 있습니다.");
      await call("stop", { id });
    });
  } finally {
    process.env.PATH = oldPath;
    if (oldRoot === undefined) delete process.env.SystemRoot;
    else process.env.SystemRoot = oldRoot;
    delete process.env.WB_HELPER_TAKEN;
  }
});

test("the firewall helper runs hidden with the server's Java and its exit codes are explained", async (t) => {
  const { id } = await networkServer("방화벽 서버");
  const fw = path.join(dirs.app, "firewall.exe");
  const argsFile = path.join(ROOT, "firewall-args.txt");
  // A made rule is not made again: the failures come first, each asking again.
  const cases = [
    [2, /Java 경로나 포트/],
    [3, /관리자 승인이 취소/],
    [4, /관리자 권한으로 실행한 방화벽 설정이 실패/],
    [5, /관리자 승인을 기다리다 시간이 지났습니다/],
    [6, /Windows 방화벽 규칙을 설정하지 못했습니다/],
    [9, /알 수 없는 코드 9/],
    [0, null],
  ];
  await call("start", { id });
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  await t.test("a helper that does not end is stopped at the limit", async () => {
    fs.writeFileSync(fw, "#!/bin/sh\nexec sleep 30\n", { mode: 0o755 });
    main.limits.firewallMs = 300;
    try {
      const net = await call("openPort", { id, approved: true, firewall: true });
      assert.match(net.methods.find((m) => m.name === "Windows 방화벽").message, /0초 안에 끝나지 않아/);
    } finally {
      main.limits.firewallMs = 130000;
    }
  });
  for (const [code, message] of cases) {
    await t.test(`exit ${code}`, async () => {
      fs.writeFileSync(fw, `#!/bin/sh\nprintf '%s\\n' "$@" > '${argsFile}'\nexit ${code}\n`, { mode: 0o755 });
      const net = await call("openPort", { id, approved: true, firewall: true });
      const row = net.methods.find((m) => m.name === "Windows 방화벽");
      assert.equal(row.ok, code === 0);
      if (message) assert.match(row.message, message);
      assert.deepEqual(fs.readFileSync(argsFile, "utf8").trim().split("\n"), ["add", "25565", path.join(ROOT, "Local", "Wrenbarrow", "java", "17", "bin", "java.exe")]);
      assert.equal(net.firewallOptIn, true);
    });
  }
  const java = path.join(ROOT, "Local", "Wrenbarrow", "java", "17", "bin", "java.exe");
  const runs = () => (fs.existsSync(argsFile) ? fs.readFileSync(argsFile, "utf8").trim().split("\n") : []);
  const helperExits = (code) => {
    fs.rmSync(argsFile, { force: true });
    fs.writeFileSync(fw, `#!/bin/sh\nprintf '%s\\n' "$@" >> '${argsFile}'\nexit ${code}\n`, { mode: 0o755 });
  };
  await t.test("a rule made for this port and Java is not made again: no second approval, after a restart neither", async () => {
    helperExits(0);
    let net = await call("openPort", { id, approved: true, firewall: true });
    assert.deepEqual(net.methods.find((m) => m.name === "Windows 방화벽"), { name: "Windows 방화벽", ok: true, message: "허용 규칙이 있습니다.", skipped: false });
    await call("stop", { id });
    await call("start", { id });
    await waitFor("running", async () => (await serverOf(id)).status === "running");
    net = await call("openPort", { id, approved: true, firewall: true });
    assert.equal(net.firewallRule, true);
    assert.deepEqual(runs(), [], "firewall.exe did not run");
  });
  await t.test("unticking the option removes the rule once; after that nothing runs", async () => {
    helperExits(0);
    let net = await call("openPort", { id, approved: true, firewall: false });
    assert.deepEqual(net.methods.find((m) => m.name === "Windows 방화벽"), { name: "Windows 방화벽", ok: true, message: "허용 규칙을 지웠습니다.", skipped: false });
    assert.equal(net.firewallOptIn, false);
    net = await call("openPort", { id, approved: true, firewall: false });
    assert.ok(!net.methods.some((m) => m.name === "Windows 방화벽"));
    assert.deepEqual(runs(), ["remove", "25565", java]);
  });
  await t.test("on a network Windows calls Public the page says the private-only rule does not apply", async () => {
    helperExits(0);
    /** @type {string[]} */
    const asked = [];
    fakes.network.networkCategory = async (adapter) => (asked.push(adapter), "Public");
    try {
      const net = await call("openPort", { id, approved: true, firewall: true });
      assert.match(net.methods.find((m) => m.name === "Windows 방화벽").message, /^허용 규칙이 있습니다\. 지금 연결된 네트워크가 '공용'으로 되어 있습니다\./);
      assert.match(net.firewall, /'개인'으로 바꾸세요/);
      assert.deepEqual(asked, ["192.0.2.10"], "the default route's adapter, and no other");
    } finally {
      fakes.network.networkCategory = async () => "Private";
    }
  });
  await t.test("closing the port removes the rule; the window's untick does too, unless the approval is cancelled", async () => {
    helperExits(0);
    await call("openPort", { id, approved: true, firewall: true });
    let net = await call("closePort", { id });
    assert.equal(net.firewall, "허용 규칙을 지웠습니다.");
    assert.deepEqual([net.firewallOptIn, net.firewallRule], [true, false], "the choice stays for the next opening");
    await call("openPort", { id, approved: true, firewall: true });
    helperExits(3);
    await refused(call("removeFirewallRule", { id }), /관리자 승인이 취소/);
    net = await call("network", { id });
    assert.deepEqual([net.firewallOptIn, net.firewallRule], [true, true], "a cancelled approval changes nothing");
    assert.deepEqual(savedEntry(id).firewallRule, { port: 25565, java });
    helperExits(0);
    net = await call("removeFirewallRule", { id });
    assert.deepEqual([net.firewallOptIn, net.firewallRule], [false, false]);
    assert.equal(savedEntry(id).firewallRule, null);
    await call("removeFirewallRule", { id });
    assert.deepEqual(runs(), ["remove", "25565", java], "nothing to remove the second time");
  });
  await t.test("a rule that could not be made is not recorded, so closing the port has nothing to remove", async () => {
    helperExits(4);
    const net = await call("openPort", { id, approved: true, firewall: true });
    assert.deepEqual([net.firewallOptIn, net.firewallRule], [true, false]);
    helperExits(0);
    await call("closePort", { id });
    assert.deepEqual(runs(), []);
  });
  const java21 = path.join(ROOT, "Local", "Wrenbarrow", "java", "21", "bin", "java.exe");
  fs.mkdirSync(path.dirname(java21), { recursive: true });
  fs.symlinkSync(fs.realpathSync(java), java21);
  /** Restarts the server with another port and Java, as a version change to a newer game does. */
  const restartWith = async (port, javaPath) => {
    await call("stop", { id });
    await call("saveProperties", { id, values: { "server-port": port } });
    await pickInDialog(javaPath);
    await call("updateServer", { id, javaPath });
    await call("start", { id });
    await waitFor("running", async () => (await serverOf(id)).status === "running");
  };
  await t.test("after the port and Java changed, the old rule is removed with what it was made for", async () => {
    helperExits(0);
    await call("openPort", { id, approved: true, firewall: true });
    await restartWith(25566, java21);
    helperExits(0);
    await call("openPort", { id, approved: true, firewall: true });
    assert.deepEqual(runs(), ["remove", "25565", java, "add", "25566", java21], "one rule, for the new port and Java");
    await call("stop", { id });
    await call("saveProperties", { id, values: { "server-port": 25567 } });
    helperExits(0);
    await call("closePort", { id });
    assert.deepEqual(runs(), ["remove", "25566", java21]);
  });
  await t.test("taking the server off the list removes its rule, and keeps the server while the approval is cancelled", async () => {
    await restartWith(25567, java21);
    helperExits(0);
    await call("openPort", { id, approved: true, firewall: true });
    await call("stop", { id });
    assert.equal((await serverOf(id)).firewallRule, true, "the window warns of the approval it will ask for");
    helperExits(3);
    const kept = await call("removeServer", { id });
    assert.deepEqual([kept.removed, kept.ruleName], [false, "Wrenbarrow Minecraft TCP 25567"]);
    assert.match(kept.firewallError, /관리자 승인이 취소/);
    assert.ok(await serverOf(id));
    helperExits(0);
    assert.equal((await call("removeServer", { id })).removed, true);
    assert.deepEqual(runs(), ["remove", "25567", java21]);
    assert.equal(await serverOf(id), undefined);
  });
  await t.test("a rule firewall.exe cannot remove keeps the server until the user chooses to leave the rule", async () => {
    const other = await networkServer("규칙 남은 서버");
    await call("start", { id: other.id });
    await waitFor("running", async () => (await serverOf(other.id)).status === "running");
    helperExits(0);
    await call("openPort", { id: other.id, approved: true, firewall: true });
    await call("stop", { id: other.id });
    helperExits(6);
    const kept = await call("removeServer", { id: other.id });
    assert.deepEqual([kept.removed, kept.ruleName], [false, "Wrenbarrow Minecraft TCP 25565"]);
    assert.ok(await serverOf(other.id), "still listed after the failed removal");
    assert.deepEqual(await call("removeServer", { id: other.id, keepFirewallRule: true }), { removed: true, folder: other.folder });
    assert.deepEqual(runs(), ["remove", "25565", java], "firewall.exe ran only for the first attempt");
    assert.equal(await serverOf(other.id), undefined);
  });
  fs.rmSync(fw);
});

test("the address name and its token: the token stays in memory only", async () => {
  const { id } = await networkServer("주소 서버");
  const TOKEN = "tok-9f8e7d6c5b4a";
  await refused(call("setDomain", { id, label: "A B" }), /영문 소문자/);
  let net = await call("setDomain", { id, label: "OurWorld" });
  assert.equal(net.domain.fullName, "ourworld.ddns.example");
  assert.equal(net.shareAddress, "", "a stopped server has no address to share, by name or number");
  await refused(call("updateDomain", { id, token: TOKEN }), /공인 주소/);
  await call("start", { id });
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  fakes.reset();
  await call("openPort", { id, approved: true });
  fakes.domain.update = async (label, token) => {
    throw new Error(`https://dyn.ddns.example/update?host=${label}&token=${token} 응답 401`);
  };
  await refused(call("updateDomain", { id, token: TOKEN }), /token=\*\*\* 응답 401/);
  fakes.domain.update = async () => ({ ok: true });
  net = await call("updateDomain", { id, token: TOKEN });
  assert.equal(net.domain.hasToken, true);
  net = await call("updateDomain", { id, token: "" });
  assert.equal(net.domain.hasToken, true, "the remembered token is used again");
  net = await call("checkDomain", { id });
  assert.deepEqual(net.domain.check.matches, { a: true, aaaa: false, srv: false });
  await call("stop", { id });
  const everything = [
    fs.readFileSync(SETTINGS, "utf8"),
    JSON.stringify(await state()),
    JSON.stringify(await call("network", { id })),
    JSON.stringify(await call("consoleLog", { id })),
    JSON.stringify(control.events),
    JSON.stringify(relayed),
  ].join("\n");
  assert.ok(!everything.includes(TOKEN));
});

test("the hosting page keeps only a secure address", async () => {
  await refused(call("setHostingUrl", { url: "http://panel.example" }), /https/);
  await call("setHostingUrl", { url: "https://panel.example/server/42" });
  assert.equal((await state()).hostingUrl, "https://panel.example/server/42");
  assert.equal(JSON.parse(fs.readFileSync(SETTINGS, "utf8")).hostingUrl, "https://panel.example/server/42");
});

test("removing a server from the list keeps its folder", async () => {
  const { id, folder } = await gameServer("뺄 서버");
  await call("start", { id });
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  await refused(call("removeServer", { id }), /실행 중인 서버/);
  await call("stop", { id });
  assert.deepEqual(await call("removeServer", { id }), { removed: true, folder });
  assert.ok(fs.existsSync(path.join(folder, "server.jar")));
  assert.ok(!(await state()).servers.some((s) => s.id === id));
});

test("quitting waits for a port being opened, then stops the server and removes the mapping", async () => {
  const { id, folder } = await gameServer("종료 서버");
  await call("start", { id });
  await waitFor("running", async () => (await serverOf(id)).status === "running");
  fakes.reset();
  // The router answers after the server could have stopped; the Windows helper's mapping would never expire.
  const mapper = fakes.network.createPortMapper;
  fakes.network.createPortMapper = (options) => ({
    ...mapper(options),
    start: async () => {
      await delay(1500);
      control.record("port-mapped");
      return { method: "pcp", externalAddress: "203.0.113.7", externalPort: options.internalPort, lifetime: 120 };
    },
    stop: async () => control.record("mapping-removed"),
  });
  const opening = call("openPort", { id, approved: true });
  await waitFor("opening", async () => (await serverOf(id)).busy === "포트 열기");
  app.quit();
  await waitFor("quit", () => control.events.some((e) => e.type === "quit-done"));
  assert.equal((await opening).open, true);
  const at = (type, more = () => true) => control.events.findIndex((e) => e.type === type && more(e));
  const waiting = at("tray-tooltip", (e) => e.text === "Wrenbarrow - 포트 열기 작업이 끝나기를 기다리는 중…");
  assert.ok(waiting >= 0 && waiting < at("port-mapped") && at("port-mapped") < at("mapping-removed") && at("mapping-removed") < at("quit-done"));
  assert.match(fs.readFileSync(path.join(folder, "commands.log"), "utf8"), /^stop$/m);
});

test("nothing in this suite reached the error box", () => {
  assert.deepEqual(control.events.filter((e) => e.type === "error-box"), []);
  assert.ok(!fs.readdirSync(path.dirname(SETTINGS)).some((n) => n.includes(".tmp-")), "no temporary settings files left");
});
