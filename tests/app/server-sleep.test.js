"use strict";

// A server that sleeps while nobody plays, on the fake game server with a fake clock: it stops only
// after the chosen empty minutes, the listener answers on its port and hands it back to the woken
// server, a join starts it once, a wake that cannot start sleeps again, and the opened port stays.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const net = require("node:net");
const path = require("node:path");
const os = require("node:os");
const { execFileSync } = require("node:child_process");

const ROOT = fs.mkdtempSync(path.join(os.tmpdir(), "wb-sleep-"));
process.env.WB_DOCUMENTS = path.join(ROOT, "Documents");
process.env.WB_USER_DATA = path.join(ROOT, "userData");
process.env.LOCALAPPDATA = path.join(ROOT, "Local");

const { mainModule } = require("./modules/main-module");
const { installFakeJava, setFakeBehaviour } = require("./lib/java");
const client = require("./lib/game-client");
const fakes = require("./fakes/control");

const java = installFakeJava(ROOT);
const { limits } = mainModule("platform/limits.js");
const { settings } = mainModule("servers/settings.js");
const { runtimeOf, serverEvents } = mainModule("servers/runtimes.js");
const { startServer, sendRaw } = mainModule("servers/server-process.js");
const { watchPlayers } = mainModule("servers/players.js");
const { watchForCrashes } = mainModule("servers/crash-restart.js");
const { followStarts } = mainModule("network/port-follow.js");
const { portView } = mainModule("network/port-state.js");
const { WAKING_MESSAGE, SLEEPING_LINE } = mainModule("sleep/sleep-listener.js");
const sleep = mainModule("sleep/server-sleep.js");

const MINUTE = 60 * 1000;
const ICON = Buffer.from("89504e470d0a1a0a0000000d49484452", "hex");
// What an official jar of 1.20.1 says of itself.
const PROTOCOL = 763;

/** The fake's jar with the version.json an official jar carries. */
function jarWithVersion() {
  const dir = path.join(ROOT, "jar");
  fs.mkdirSync(dir, { recursive: true });
  const jar = path.join(dir, "server.jar");
  fs.copyFileSync(java.jar, jar);
  fs.writeFileSync(path.join(dir, "version.json"), JSON.stringify({ id: "1.20.1", name: "1.20.1", protocol_version: PROTOCOL }));
  execFileSync("jar", ["--update", "--file", jar, "-C", dir, "version.json"]);
  return jar;
}
const JAR = jarWithVersion();

/** A port nobody holds now. */
async function freePort() {
  const probe = net.createServer();
  await new Promise((r) => probe.listen(0, "127.0.0.1", () => r(undefined)));
  const port = /** @type {net.AddressInfo} */ (probe.address()).port;
  await new Promise((r) => probe.close(r));
  return port;
}

/** Whether anything accepts a connection on the port. @param {number} port */
function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    socket.once("connect", () => resolve(socket.destroy() && true));
    socket.once("error", () => resolve(false));
  });
}

/** Waits in real time: the app's clock is the fake one. @param {() => boolean} done @param {string} what */
async function until(done, what, ms = 20000) {
  const end = performance.now() + ms;
  while (!done()) {
    if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

/** @param {string} id @param {number} port @param {Record<string, string | boolean>} [behaviour] */
function server(id, port, behaviour = {}) {
  const folder = path.join(ROOT, "Documents", "Wrenbarrow", id);
  fs.mkdirSync(folder, { recursive: true });
  fs.copyFileSync(JAR, path.join(folder, "server.jar"));
  fs.writeFileSync(path.join(folder, "eula.txt"), "eula=true\n");
  // As the game writes it: Latin-1 with escapes.
  fs.writeFileSync(path.join(folder, "server.properties"), `server-port=${port}\nserver-ip=127.0.0.1\nmotd=\\uCCA0\\uC218\\uB124 \\uB9C8\\uC744\nmax-players=8\n`);
  fs.writeFileSync(path.join(folder, "server-icon.png"), ICON);
  setFakeBehaviour(folder, behaviour);
  const s = { id, name: id, folder, software: "vanilla", gameVersion: "1.20.1", build: null, jar: "server.jar", memoryMb: 512, javaPath: "", domainLabel: "", firewall: false, keepPortOpen: true, createdAt: "", sleepAfterMin: 2 };
  settings.servers.push(s);
  return s;
}

const mappingCalls = () => fakes.calls.filter((/** @type {{ name: string }} */ c) => c.name.startsWith("mapper.")).map((/** @type {{ name: string }} */ c) => c.name);
/** @param {number} minutes */
const pass = (minutes) => {
  for (let i = 0; i < minutes; i++) test.mock.timers.tick(MINUTE);
};

/** Started and up; its port opened again by itself, as the user approved it once. @param {any} s */
async function runningWithPortOpen(s) {
  startServer(s);
  await until(() => runtimeOf(s.id).status === "running" && portView(s.id).open, "the fake to come up with its port opened");
}

/** @param {any} s */
async function putToSleep(s) {
  pass(2);
  await until(() => runtimeOf(s.id).status === "sleeping", "the server to sleep");
}

// The minutes and the app's clock are the fake's; the server, the listener and the network are real.
test.mock.timers.enable({ apis: ["setInterval", "Date"] });
limits.stopWarningMs = 0;
watchPlayers();
watchForCrashes();
followStarts();
sleep.watchForSleep();

test("empty for its minutes it sleeps with its port kept opened, one join wakes it once, and empty again it sleeps again", async () => {
  const port = await freePort();
  const s = server("village", port, { "bind-game-port": true });
  const rt = runtimeOf(s.id);
  let starts = 0;
  serverEvents.on("started", (/** @type {any} */ x) => void (x === s && starts++));
  await runningWithPortOpen(s);

  // A player on the server keeps it awake; the minutes count from the last one's leave.
  sendRaw(s, "test-join Steve");
  await until(() => rt.log.some((l) => l.includes("Steve joined the game")), "the join");
  pass(5);
  sendRaw(s, "test-leave Steve");
  await until(() => rt.log.some((l) => l.includes("Steve left the game")), "the leave");
  pass(1);
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(rt.status, "running", "one minute since the leave is not two");
  pass(1);
  await until(() => rt.status === "sleeping", "the server to sleep");
  assert.match(fs.readFileSync(path.join(s.folder, "commands.log"), "utf8"), /^stop$/m, "stopped by the game's own stop");

  const { status, pongEchoed } = await client.queryStatus(port);
  assert.deepEqual(status.version, { name: "1.20.1", protocol: PROTOCOL }, "the jar's own protocol, not the client's");
  assert.deepEqual(status.players, { max: 8, online: 0, sample: [] });
  assert.deepEqual(status.description.extra.map((/** @type {{ text: string }} */ e) => e.text), ["철수네 마을", "\n", SLEEPING_LINE]);
  assert.equal(status.favicon, `data:image/png;base64,${ICON.toString("base64")}`);
  assert.ok(pongEchoed);
  assert.ok(portView(s.id).open, "the port is still shown opened");

  // Two friends at once: both are told to come back, the server starts once and takes its port.
  const replies = await Promise.all([client.tryLogin(port, "Alex"), client.tryLogin(port, "Bora")]);
  assert.ok(replies.some((r) => r?.text === WAKING_MESSAGE), JSON.stringify(replies));
  await until(() => rt.status === "running", "the woken server to come up on its port");
  assert.equal(starts, 2, "one start at first, one on the wake");
  assert.match(rt.wokeBy?.name ?? "", /^(Alex|Bora)$/);
  assert.equal(rt.wokeBy?.address, "127.0.0.1");
  assert.ok(!rt.log.some((l) => l.includes("FAILED TO BIND")));
  assert.deepEqual(mappingCalls(), ["mapper.start"], "opened once, neither closed for the sleep nor opened again at the wake");

  // Nobody came back: it sleeps again, and the listener answers again.
  pass(2);
  await until(() => rt.status === "sleeping", "the second sleep");
  assert.equal((await client.queryStatus(port)).status.players.online, 0);
  assert.deepEqual(mappingCalls(), ["mapper.start"]);

  // 중지 ends the sleep: the listener goes and the port closes as for any stopped server.
  await sleep.stopOrEndSleep(s);
  assert.equal(rt.status, "stopped");
  assert.equal(await accepts(port), false, "nothing listens on the port any more");
  assert.deepEqual(mappingCalls(), ["mapper.start", "mapper.stop"]);
  assert.equal(portView(s.id).open, false);
  fakes.reset();
});

test("a wake that cannot start is reported, the listener comes back and no crash restart follows", async () => {
  const notRunnable = path.join(ROOT, "broken", "java.exe");
  fs.mkdirSync(path.dirname(notRunnable), { recursive: true });
  fs.writeFileSync(notRunnable, "", { mode: 0o644 });
  const cases = [
    // Refused before any process starts.
    { what: "Java missing", javaPath: path.join(ROOT, "gone", "java.exe"), error: /Java/ },
    // The process itself fails to start.
    { what: "Java that does not run", javaPath: notRunnable, error: /Java를 실행하지 못했습니다/ },
  ];
  const port = await freePort();
  const s = server("failing-wake", port);
  const rt = runtimeOf(s.id);
  await runningWithPortOpen(s);
  await putToSleep(s);
  for (const c of cases) {
    s.javaPath = c.javaPath;
    rt.lastError = "";
    const reply = await client.tryLogin(port, "Steve");
    assert.equal(reply?.text, WAKING_MESSAGE, c.what);
    await until(() => rt.status === "sleeping" && !!rt.lastError, `the listener to come back (${c.what})`);
    assert.match(rt.lastError, c.error, c.what);
    assert.equal(rt.restartAt, null, c.what);
    assert.equal((await client.queryStatus(port)).status.players.online, 0, c.what);
  }
  assert.deepEqual(mappingCalls(), ["mapper.start"], "kept through the failed wakes");
  await sleep.stopOrEndSleep(s);
  fakes.reset();
});

test("a port another program holds at the sleep is reported and leaves the server stopped, its port closed", async () => {
  const port = await freePort();
  // The fake does not hold its port here, so another program can.
  const s = server("taken", port);
  const rt = runtimeOf(s.id);
  await runningWithPortOpen(s);
  const other = net.createServer();
  await new Promise((r) => other.listen(port, "127.0.0.1", () => r(undefined)));
  try {
    pass(2);
    await until(() => rt.status === "stopped" && !!rt.lastError, "the failed sleep");
    assert.match(rt.lastError, new RegExp(`포트 ${port}번`));
    assert.equal(rt.sleep, null, "stopped, not sleeping");
    await until(() => mappingCalls().includes("mapper.stop"), "the mapping to go");
  } finally {
    await new Promise((r) => other.close(r));
  }
  fakes.reset();
});

test("quitting gives every sleeping server's port back", async () => {
  const port = await freePort();
  const s = server("quit", port);
  await runningWithPortOpen(s);
  await putToSleep(s);
  await sleep.endAllSleep();
  assert.equal(await accepts(port), false);
  assert.equal(runtimeOf(s.id).status, "stopped");
  fakes.reset();
});
