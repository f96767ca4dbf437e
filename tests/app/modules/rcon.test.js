"use strict";

// Whatever listens on a recorded remote console port may be any program: only a game server's
// own login answer counts, and a made-up packet ends the exchange instead of stalling it.

const test = require("node:test");
const assert = require("node:assert/strict");
const net = require("node:net");
const { mainModule } = require("./main-module");

const { rconCommand } = mainModule("servers/rcon.js");

/** A packet as the game writes it, with a length field that may be made up. */
function packet({ id, type, body = "", length = 10 + Buffer.byteLength(body) }) {
  const text = Buffer.from(body, "utf8");
  const out = Buffer.alloc(14 + text.length);
  out.writeInt32LE(length, 0);
  out.writeInt32LE(id, 4);
  out.writeInt32LE(type, 8);
  text.copy(out, 12);
  return out;
}

/** A loopback listener that answers every packet it gets with `reply(request)`. */
async function listener(t, reply) {
  const server = net.createServer((socket) => {
    socket.on("data", (chunk) => {
      const answer = reply({ id: chunk.readInt32LE(4), type: chunk.readInt32LE(8), raw: chunk });
      if (answer) socket.write(answer);
    });
    socket.on("error", () => {});
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(undefined)));
  t.after(() => server.close());
  return /** @type {net.AddressInfo} */ (server.address()).port;
}

test("a program on the remote console port that is not the game server is refused promptly", async (t) => {
  const cases = [
    { name: "a length of -4 that points back at the same packet", reply: () => packet({ id: 1, type: 2, length: -4 }) },
    { name: "a length below the smallest packet", reply: () => packet({ id: 1, type: 2, length: 9 }) },
    { name: "a length far beyond the largest answer", reply: () => packet({ id: 1, type: 2, length: 0x7fffffff }) },
    { name: "an echo of the login packet", reply: (/** @type {any} */ r) => r.raw },
    { name: "a login answer with another id", reply: () => packet({ id: 7, type: 2 }) },
    { name: "a login answer of the wrong type", reply: () => packet({ id: 1, type: 0 }) },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      const port = await listener(st, c.reply);
      const started = Date.now();
      await assert.rejects(
        rconCommand({ host: "127.0.0.1", port, password: "pw", command: "save-on", timeoutMs: 3000 }),
        /게임 서버의 방식으로 대답하지 않습니다/,
      );
      // The answer, not the time limit, ended the exchange.
      assert.ok(Date.now() - started < 2000);
    });
  }
});

test("the game's login answer lets the command through, and a refused password is named", async (t) => {
  const cases = [
    { name: "accepted", loginId: null, expect: "Automatic saving is now enabled" },
    { name: "refused", loginId: -1, expect: /비밀번호를 받아들이지 않습니다/ },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      const port = await listener(st, (/** @type {any} */ r) =>
        r.type === 3
          ? packet({ id: c.loginId ?? r.id, type: 2 })
          : packet({ id: r.id, type: 0, body: "Automatic saving is now enabled" }),
      );
      const run = rconCommand({ host: "127.0.0.1", port, password: "pw", command: "save-on", timeoutMs: 3000 });
      if (typeof c.expect === "string") assert.equal(await run, c.expect);
      else await assert.rejects(run, c.expect);
    });
  }
});
