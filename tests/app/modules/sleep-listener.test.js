"use strict";

// The stand-in that holds a sleeping server's port faces the internet: it must answer the server
// list as the game does, wake the server once however many try to join, and let no client hold
// more than a few bounded connections.

const test = require("node:test");
const assert = require("node:assert/strict");
const net = require("node:net");
const { mainModule } = require("./main-module");
const client = require("../lib/game-client");

const { createSleepListener, WAKING_MESSAGE, SLEEPING_LINE } = mainModule("sleep/sleep-listener.js");

const ICON = Buffer.from("89504e470d0a1a0a0000000d49484452", "hex");

/** @param {import("node:test").TestContext} t @param {object} [o] */
async function sleeping(t, { limits = {}, icon = ICON } = {}) {
  /** @type {{ name: string, address: string }[]} */
  const wakes = [];
  const listener = createSleepListener({
    status: (clientProtocol) => ({
      motd: "우리 서버",
      sleepingLine: SLEEPING_LINE,
      versionName: "1.21.1",
      protocol: clientProtocol === 47 ? 47 : 767,
      maxPlayers: 20,
      faviconPng: icon,
    }),
    onWake: (who) => wakes.push(who),
    limits,
  });
  await listener.listen(0, "127.0.0.1");
  t.after(() => listener.close());
  return { listener, port: listener.port(), wakes };
}

test("the server list sees the server's name, version and icon, asleep and empty", async (t) => {
  const { port, wakes } = await sleeping(t);
  const { status, pongEchoed } = await client.queryStatus(port);
  assert.deepEqual(status.version, { name: "1.21.1", protocol: 767 });
  assert.equal(status.players.online, 0);
  assert.equal(status.players.max, 20);
  const shown = [status.description.text, ...status.description.extra.map((/** @type {any} */ p) => p.text)].join("");
  assert.equal(shown, "우리 서버\n잠자는 중 · 접속하면 켜집니다");
  assert.equal(status.favicon, `data:image/png;base64,${ICON.toString("base64")}`);
  assert.ok(pongEchoed, "the ping's eight bytes come back");
  assert.equal(wakes.length, 0, "looking at the list wakes nobody");
});

test("clients from before the current protocol get the old answer they can read", async (t) => {
  const { port } = await sleeping(t);
  const pingHost = Buffer.concat([Buffer.from([0xfe, 0x01, 0xfa, 0x00, 0x0b]), Buffer.from("MC|PingHost", "utf16le").swap16()]);
  const cases = [
    { name: "before 1.4: a lone 0xFE", bytes: Buffer.from([0xfe]), want: "우리 서버 · 잠자는 중 · 접속하면 켜집니다§0§20" },
    { name: "1.4 and 1.5: 0xFE 0x01", bytes: Buffer.from([0xfe, 0x01]), want: "§1\u0000127\u00001.21.1\u0000우리 서버 · 잠자는 중 · 접속하면 켜집니다\u00000\u000020" },
    { name: "1.6: with the plugin message", bytes: pingHost, want: "§1\u0000127\u00001.21.1\u0000우리 서버 · 잠자는 중 · 접속하면 켜집니다\u00000\u000020" },
  ];
  for (const c of cases) assert.equal(await client.legacyPing(port, c.bytes), c.want, c.name);
});

test("a player who tries to join is told to come back, and the server wakes exactly once", async (t) => {
  const { port, wakes } = await sleeping(t);
  const reasons = await Promise.all(["Alex", "Steve", "홍길동", "Alex"].map((name) => client.tryLogin(port, name)));
  for (const reason of reasons) assert.deepEqual(reason, { text: WAKING_MESSAGE });
  assert.equal(wakes.length, 1);
  assert.equal(wakes[0].address, "127.0.0.1");
  assert.ok(["Alex", "Steve", "홍길동"].includes(wakes[0].name));
});

test("a name is shown without what a client could hide in it", async (t) => {
  const { port, wakes } = await sleeping(t);
  await client.tryLogin(port, "ev\u0007il\u202ename\n");
  assert.deepEqual(wakes, [{ name: "evilname", address: "127.0.0.1" }]);
});

test("a client that breaks the protocol is dropped without an answer and wakes nothing", async (t) => {
  const { port, wakes } = await sleeping(t);
  const { handshake, packet, varInt, string, loginStart } = client;
  const cases = [
    { name: "a first packet that is not a handshake", bytes: packet(0x01, Buffer.alloc(8)) },
    { name: "an unknown intent", bytes: handshake({ port, intent: 9 }) },
    { name: "a VarInt of six bytes", bytes: Buffer.from([0xff, 0xff, 0xff, 0xff, 0xff, 0x01]) },
    { name: "a packet length of zero", bytes: Buffer.from([0x00]) },
    { name: "a packet longer than any handshake", bytes: Buffer.concat([varInt(5000), Buffer.alloc(5000)]) },
    { name: "a negative packet length", bytes: Buffer.from([0xff, 0xff, 0xff, 0xff, 0x0f]) },
    { name: "an address over 255 characters", bytes: packet(0x00, varInt(767), string("a".repeat(256)), Buffer.alloc(2), varInt(1)) },
    { name: "a string length past the packet", bytes: packet(0x00, varInt(767), varInt(200), Buffer.from("abc")) },
    { name: "a name over 16 characters", bytes: Buffer.concat([handshake({ port, intent: 2 }), loginStart("a".repeat(17))]) },
    { name: "a status request with a body", bytes: Buffer.concat([handshake({ port, intent: 1 }), packet(0x00, Buffer.from([1]))]) },
  ];
  for (const c of cases) {
    const { bytes, closedByServer } = await client.exchange(port, [c.bytes]);
    assert.equal(bytes.length, 0, `${c.name}: no answer`);
    assert.ok(closedByServer, `${c.name}: the server ends the connection`);
  }
  assert.equal(wakes.length, 0);
});

test("a slow client is cut off at the deadline", async (t) => {
  const { port, listener } = await sleeping(t, { limits: { deadlineMs: 200 } });
  const half = client.handshake({ port, intent: 1 }).subarray(0, 4);
  const { closedByServer } = await client.exchange(port, [half], { timeoutMs: 3000 });
  assert.ok(closedByServer);
  for (let i = 0; i < 50 && listener.connections() > 0; i++) await new Promise((r) => setTimeout(r, 10));
  assert.equal(listener.connections(), 0);
});

test("one address cannot hold more than its share, and a thousand connections leave nothing behind", async (t) => {
  const { port, listener } = await sleeping(t, { limits: { deadlineMs: 1000, perAddress: 4, total: 64 } });
  /** @type {net.Socket[]} */
  const sockets = [];
  let most = 0;
  for (let i = 0; i < 1000; i++) {
    const socket = net.connect({ host: "127.0.0.1", port });
    socket.on("error", () => {});
    sockets.push(socket);
    if (i % 50 === 49) {
      await new Promise((r) => setTimeout(r, 20));
      most = Math.max(most, listener.connections());
    }
  }
  await new Promise((r) => setTimeout(r, 100));
  most = Math.max(most, listener.connections());
  assert.ok(most <= 4, `at most four held at once, saw ${most}`);
  const { status } = await client.queryStatus(port).catch(() => ({ status: null }));
  for (const socket of sockets) socket.destroy();
  await new Promise((r) => setTimeout(r, 1200));
  assert.equal(listener.connections(), 0);
  assert.equal(listener.addresses(), 0, "no count kept for an address with nothing open");
  assert.ok(status === null || status.players.online === 0);
  const again = await client.queryStatus(port);
  assert.equal(again.status.players.online, 0, "answers again once the flood is gone");
});

test("the port a running server holds cannot be taken", async (t) => {
  const held = net.createServer();
  await new Promise((r) => held.listen(0, "127.0.0.1", () => r(undefined)));
  t.after(() => held.close());
  const listener = createSleepListener({ status: () => { throw new Error("not asked"); }, onWake: () => {} });
  await assert.rejects(listener.listen(/** @type {net.AddressInfo} */ (held.address()).port, "127.0.0.1"), { code: "EADDRINUSE" });
});
