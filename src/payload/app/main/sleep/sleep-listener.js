"use strict";

// Owns the game port while a server sleeps: answers the server list's status and ping as the
// game would, turns away a player who tries to join with a "come back soon", and wakes the server
// once. It faces the internet, so every connection is bounded in bytes, time and number.

const net = require("node:net");
const packets = require("./game-packets");

const WAKING_MESSAGE = "서버를 켜는 중입니다. 30초쯤 뒤에 다시 접속하세요.";
const SLEEPING_LINE = "잠자는 중 · 접속하면 켜집니다";

const STATUS = 1;
const LOGIN = 2;
const TRANSFER = 3;

// Old clients send a lone 0xFE and wait; newer ones follow it at once with more bytes.
const LEGACY_SETTLE_MS = 150;

/** @typedef {{ deadlineMs: number, perAddress: number, total: number }} ListenerLimits */
/** @type {ListenerLimits} */
const DEFAULT_LIMITS = { deadlineMs: 5000, perAddress: 4, total: 64 };

/** A player name fit to show: the protocol bounds it to 16 units, and nothing unprintable passes. @param {string} name */
function shownName(name) {
  return name.replace(/[\p{C}\s]/gu, "").slice(0, 16);
}

/**
 * @param {{
 *   status: (clientProtocol: number) => packets.SleepingStatus,
 *   onWake: (who: { name: string, address: string }) => void,
 *   limits?: Partial<ListenerLimits>,
 * }} o
 */
function createSleepListener({ status, onWake, limits = {} }) {
  const bounds = { ...DEFAULT_LIMITS, ...limits };
  /** @type {Map<string, number>} */
  const perAddress = new Map();
  /** @type {Set<net.Socket>} */
  const open = new Set();
  let woken = false;

  /** @param {string} address */
  const release = (address) => {
    const left = (perAddress.get(address) ?? 1) - 1;
    if (left > 0) perAddress.set(address, left);
    else perAddress.delete(address);
  };

  /** @param {string} name @param {string} address */
  const wake = (name, address) => {
    if (woken) return;
    woken = true;
    onWake({ name: shownName(name), address });
  };

  const server = net.createServer({ pauseOnConnect: false }, (socket) => {
    const address = (socket.remoteAddress ?? "").replace(/^::ffff:(?=\d+\.)/, "");
    if (open.size >= bounds.total || (perAddress.get(address) ?? 0) >= bounds.perAddress) {
      socket.destroy();
      return;
    }
    open.add(socket);
    perAddress.set(address, (perAddress.get(address) ?? 0) + 1);
    socket.once("close", () => {
      open.delete(socket);
      release(address);
      clearTimeout(deadline);
      clearTimeout(legacySettle);
    });
    socket.on("error", () => {});
    socket.setNoDelay(true);
    const deadline = setTimeout(() => socket.destroy(), bounds.deadlineMs);
    /** @type {NodeJS.Timeout | undefined} */
    let legacySettle;

    /** @type {Buffer} */
    let buffered = Buffer.alloc(0);
    /** @type {"handshake" | "status" | "ping" | "login" | "done"} */
    let state = "handshake";
    let clientProtocol = 0;

    /** @param {Buffer} bytes */
    const endWith = (bytes) => {
      state = "done";
      socket.end(bytes);
    };

    const legacyPing = () => {
      clearTimeout(legacySettle);
      if (state !== "done") endWith(packets.legacyPingResponse(status(clientProtocol), buffered.length === 1));
    };

    const readPackets = () => {
      for (;;) {
        const next = packets.readFrame(buffered);
        if (next === packets.NEED_MORE) return;
        buffered = next.rest;
        if (state === "handshake") {
          if (next.id !== 0x00) throw new packets.ProtocolError("expected a handshake");
          const hello = packets.readHandshake(next.body);
          clientProtocol = hello.protocol;
          if (hello.intent === STATUS) state = "status";
          else if (hello.intent === LOGIN || hello.intent === TRANSFER) state = "login";
          else throw new packets.ProtocolError("unknown intent");
        } else if (state === "status" && next.id === 0x00 && next.body.length === 0) {
          // One answer per connection, as the game gives: a stream of requests gets no stream of answers.
          state = "ping";
          socket.write(packets.statusResponse(status(clientProtocol)));
        } else if ((state === "status" || state === "ping") && next.id === 0x01 && next.body.length === 8) {
          return endWith(packets.pongResponse(next.body));
        } else if (state === "login" && next.id === 0x00) {
          const name = packets.readLoginName(next.body);
          endWith(packets.loginDisconnect(WAKING_MESSAGE));
          return wake(name, address);
        } else {
          throw new packets.ProtocolError("unexpected packet");
        }
      }
    };

    socket.on("data", (chunk) => {
      if (state === "done") return;
      buffered = buffered.length ? Buffer.concat([buffered, chunk]) : chunk;
      try {
        // A current handshake of 254 bytes also begins 0xFE 0x01; the game's own server reads
        // that as the old ping too.
        const legacy = state === "handshake" && buffered[0] === packets.LEGACY_PING && (buffered.length === 1 || buffered[1] === 0x01);
        if (!legacy) readPackets();
        else if (buffered.length > 1) legacyPing();
        else legacySettle = setTimeout(legacyPing, LEGACY_SETTLE_MS);
      } catch {
        // Whatever a client sends ends at most its own connection.
        state = "done";
        socket.destroy();
      }
    });
  });
  server.on("error", () => {});

  return {
    /**
     * Takes the game port; fails as listening fails (the port is still held by the game, say).
     * @param {number} port @param {string} [host] the server's own bind address, when it has one
     * @returns {Promise<void>}
     */
    listen(port, host) {
      return new Promise((resolve, reject) => {
        const failed = (/** @type {Error} */ err) => reject(err);
        server.once("error", failed);
        server.listen({ port, host: host || undefined, exclusive: true }, () => {
          server.off("error", failed);
          resolve();
        });
      });
    },
    /** Gives the port back, ending every connection still open. @returns {Promise<void>} */
    close() {
      for (const socket of open) socket.destroy();
      return new Promise((resolve) => server.close(() => resolve()));
    },
    /** The port taken, once listening. */
    port: () => /** @type {net.AddressInfo} */ (server.address()).port,
    /** How many client connections are open now. */
    connections: () => open.size,
    /** How many addresses hold a connection now (what the caps are kept in). */
    addresses: () => perAddress.size,
  };
}

module.exports = { createSleepListener, WAKING_MESSAGE, SLEEPING_LINE };
