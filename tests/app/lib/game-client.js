"use strict";

// A small client of the game's network protocol, written from the protocol's description rather
// than from the app's code: what a player's game sends to a server in the list and when joining.

const net = require("node:net");

/** @param {number} value */
function varInt(value) {
  const bytes = [];
  let v = value >>> 0;
  while (v >= 0x80) {
    bytes.push((v & 0x7f) | 0x80);
    v >>>= 7;
  }
  bytes.push(v);
  return Buffer.from(bytes);
}

/** @param {string} text */
function string(text) {
  const bytes = Buffer.from(text, "utf8");
  return Buffer.concat([varInt(bytes.length), bytes]);
}

/** @param {number} id @param {...Buffer} fields */
function packet(id, ...fields) {
  const body = Buffer.concat([varInt(id), ...fields]);
  return Buffer.concat([varInt(body.length), body]);
}

/** @param {{ protocol?: number, host?: string, port: number, intent: number }} o */
function handshake({ protocol = 767, host = "localhost", port, intent }) {
  const portBytes = Buffer.alloc(2);
  portBytes.writeUInt16BE(port);
  return packet(0x00, varInt(protocol), string(host), portBytes, varInt(intent));
}

/** @param {string} name */
function loginStart(name) {
  return packet(0x00, string(name), Buffer.alloc(16, 7));
}

/** Reads one VarInt; null when the bytes end first. @param {Buffer} buf @param {number} at */
function readVarInt(buf, at) {
  let value = 0;
  for (let i = 0; i < 5 && at + i < buf.length; i++) {
    value |= (buf[at + i] & 0x7f) << (7 * i);
    if ((buf[at + i] & 0x80) === 0) return { value, next: at + i + 1 };
  }
  return null;
}

/** Splits what a server sent into packets. @param {Buffer} buf */
function packets(buf) {
  const out = [];
  let at = 0;
  while (at < buf.length) {
    const length = readVarInt(buf, at);
    if (!length || length.next + length.value > buf.length) break;
    const body = buf.subarray(length.next, length.next + length.value);
    const id = /** @type {{ value: number, next: number }} */ (readVarInt(body, 0));
    out.push({ id: id.value, body: body.subarray(id.next) });
    at = length.next + length.value;
  }
  return out;
}

/** The string at the start of a packet's body. @param {Buffer} body */
function bodyString(body) {
  const length = /** @type {{ value: number, next: number }} */ (readVarInt(body, 0));
  return body.subarray(length.next, length.next + length.value).toString("utf8");
}

/**
 * Sends `chunks` one after another and collects everything until the server closes.
 * @param {number} port @param {Buffer[]} chunks @param {{ gapMs?: number, timeoutMs?: number }} [o]
 * @returns {Promise<{ bytes: Buffer, closedByServer: boolean }>}
 */
function exchange(port, chunks, { gapMs = 0, timeoutMs = 3000 } = {}) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: "127.0.0.1", port });
    /** @type {Buffer[]} */
    const got = [];
    let closedByServer = true;
    const timer = setTimeout(() => {
      closedByServer = false;
      socket.destroy();
    }, timeoutMs);
    socket.on("data", (chunk) => got.push(chunk));
    socket.on("error", () => {});
    socket.on("close", () => {
      clearTimeout(timer);
      resolve({ bytes: Buffer.concat(got), closedByServer });
    });
    socket.on("connect", async () => {
      for (const chunk of chunks) {
        if (socket.destroyed) return;
        socket.write(chunk);
        if (gapMs) await new Promise((r) => setTimeout(r, gapMs));
      }
    });
  });
}

/** The server list's question: status, then ping. @param {number} port */
async function queryStatus(port) {
  const ping = Buffer.from("0102030405060708", "hex");
  const { bytes } = await exchange(port, [
    Buffer.concat([handshake({ port, intent: 1 }), packet(0x00)]),
    packet(0x01, ping),
  ], { gapMs: 30 });
  const [status, pong] = packets(bytes);
  return { status: JSON.parse(bodyString(status.body)), pongEchoed: pong?.id === 0x01 && pong.body.equals(ping) };
}

/** A player joining: gives the disconnect reason the server answered with. @param {number} port @param {string} name */
async function tryLogin(port, name) {
  const { bytes } = await exchange(port, [Buffer.concat([handshake({ port, intent: 2 }), loginStart(name)])]);
  const [reply] = packets(bytes);
  return reply && reply.id === 0x00 ? JSON.parse(bodyString(reply.body)) : null;
}

/** The ping of clients before the current protocol; gives the UTF-16 text of the 0xFF answer. @param {number} port @param {Buffer} bytes */
async function legacyPing(port, bytes) {
  const { bytes: answer } = await exchange(port, [bytes]);
  if (answer[0] !== 0xff) return null;
  const units = answer.readUInt16BE(1);
  return Buffer.from(answer.subarray(3, 3 + units * 2)).swap16().toString("utf16le");
}

module.exports = { varInt, string, packet, handshake, loginStart, exchange, queryStatus, tryLogin, legacyPing };
