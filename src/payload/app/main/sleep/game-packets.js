"use strict";

// Owns the bytes of the game's own network protocol that a sleeping server's stand-in speaks:
// framing, VarInts and strings read under hard bounds, and the few answers it writes.

/** A client broke the protocol or a bound; the connection is dropped without a reply. */
class ProtocolError extends Error {}

/** The reader needs more bytes than have arrived. */
const NEED_MORE = Symbol("need more");

// The largest packet a client sends before it is told to come back: a handshake with a
// 255-character address, in UTF-8, and its other fields. Anything longer is not a client of the game.
const MAX_FRAME = 1024;
const MAX_VARINT_BYTES = 5;
const ADDRESS_CHARS = 255;
const NAME_CHARS = 16;

/**
 * @param {Buffer} buf @param {number} at
 * @returns {{ value: number, next: number } | typeof NEED_MORE}
 */
function readVarInt(buf, at) {
  let value = 0;
  for (let i = 0; i < MAX_VARINT_BYTES; i++) {
    if (at + i >= buf.length) return NEED_MORE;
    const byte = buf[at + i];
    value |= (byte & 0x7f) << (7 * i);
    if ((byte & 0x80) === 0) return { value, next: at + i + 1 };
  }
  throw new ProtocolError("VarInt longer than five bytes");
}

/** @param {number} value */
function varInt(value) {
  const out = [];
  let rest = value >>> 0;
  do {
    let byte = rest & 0x7f;
    rest >>>= 7;
    if (rest !== 0) byte |= 0x80;
    out.push(byte);
  } while (rest !== 0);
  return Buffer.from(out);
}

/**
 * The next whole packet at the start of `buf`: its id, its body and what follows it.
 * @param {Buffer} buf
 * @returns {{ id: number, body: Buffer, rest: Buffer } | typeof NEED_MORE}
 */
function readFrame(buf) {
  const length = readVarInt(buf, 0);
  if (length === NEED_MORE) return NEED_MORE;
  if (length.value < 1 || length.value > MAX_FRAME) throw new ProtocolError("packet length out of bounds");
  const end = length.next + length.value;
  if (buf.length < end) return NEED_MORE;
  const packet = buf.subarray(length.next, end);
  const id = readVarInt(packet, 0);
  if (id === NEED_MORE) throw new ProtocolError("packet id cut off");
  return { id: id.value, body: packet.subarray(id.next), rest: buf.subarray(end) };
}

/**
 * A string field of at most `maxChars` UTF-16 units, as the protocol bounds each field.
 * @param {Buffer} body @param {number} at @param {number} maxChars
 */
function readString(body, at, maxChars) {
  const length = readVarInt(body, at);
  if (length === NEED_MORE) throw new ProtocolError("string length cut off");
  if (length.value < 0 || length.value > maxChars * 3) throw new ProtocolError("string too long");
  const end = length.next + length.value;
  if (end > body.length) throw new ProtocolError("string cut off");
  const value = body.subarray(length.next, end).toString("utf8");
  if (value.length > maxChars) throw new ProtocolError("string too long");
  return { value, next: end };
}

/**
 * The first packet of every modern connection.
 * @param {Buffer} body
 * @returns {{ protocol: number, address: string, port: number, intent: number }}
 */
function readHandshake(body) {
  const protocol = readVarInt(body, 0);
  if (protocol === NEED_MORE) throw new ProtocolError("handshake cut off");
  const address = readString(body, protocol.next, ADDRESS_CHARS);
  if (address.next + 2 > body.length) throw new ProtocolError("handshake cut off");
  const port = body.readUInt16BE(address.next);
  const intent = readVarInt(body, address.next + 2);
  if (intent === NEED_MORE) throw new ProtocolError("handshake cut off");
  return { protocol: protocol.value, address: address.value, port, intent: intent.value };
}

/**
 * The player's name from a login start; later fields (a UUID in current versions) are not needed.
 * @param {Buffer} body
 */
function readLoginName(body) {
  return readString(body, 0, NAME_CHARS).value;
}

/** @param {number} id @param {Buffer[]} fields */
function frame(id, ...fields) {
  const packet = Buffer.concat([varInt(id), ...fields]);
  return Buffer.concat([varInt(packet.length), packet]);
}

/** @param {string} text */
function stringField(text) {
  const bytes = Buffer.from(text, "utf8");
  return Buffer.concat([varInt(bytes.length), bytes]);
}

/**
 * @typedef {{ motd: string, sleepingLine: string, versionName: string, protocol: number,
 *   maxPlayers: number, faviconPng: Buffer | null }} SleepingStatus
 */

/** The status answer: the same JSON the game itself sends, with nobody online. @param {SleepingStatus} s */
function statusResponse(s) {
  /** @type {Record<string, unknown>} */
  const json = {
    version: { name: s.versionName, protocol: s.protocol },
    players: { max: s.maxPlayers, online: 0, sample: [] },
    description: { text: "", extra: [{ text: s.motd }, { text: "\n" }, { text: s.sleepingLine, color: "gray" }] },
  };
  if (s.faviconPng) json.favicon = `data:image/png;base64,${s.faviconPng.toString("base64")}`;
  return frame(0x00, stringField(JSON.stringify(json)));
}

/** The pong carries back the client's own eight bytes. @param {Buffer} payload */
function pongResponse(payload) {
  return frame(0x01, payload);
}

/** The login state's disconnect: a text component as JSON. @param {string} text */
function loginDisconnect(text) {
  return frame(0x00, stringField(JSON.stringify({ text })));
}

// The protocol number that old clients read as "a newer server than mine".
const LEGACY_PROTOCOL = 127;

/**
 * The answer to the ping of clients from before the current protocol: 0xFF, a length in UTF-16
 * units and UTF-16BE text. Clients older than 1.4 send a lone 0xFE and read "motd§online§max".
 * @param {SleepingStatus} s @param {boolean} beforeOnePointFour
 */
function legacyPingResponse(s, beforeOnePointFour) {
  const motd = `${s.motd} · ${s.sleepingLine}`;
  const text = beforeOnePointFour
    ? [motd.replaceAll("§", ""), "0", String(s.maxPlayers)].join("§")
    : ["§1", String(LEGACY_PROTOCOL), s.versionName, motd, "0", String(s.maxPlayers)].join("\0");
  const units = Buffer.from(text, "utf16le").swap16();
  const head = Buffer.alloc(3);
  head[0] = 0xff;
  head.writeUInt16BE(units.length / 2, 1);
  return Buffer.concat([head, units]);
}

const LEGACY_PING = 0xfe;

module.exports = {
  ProtocolError,
  NEED_MORE,
  LEGACY_PING,
  readFrame,
  readHandshake,
  readLoginName,
  statusResponse,
  pongResponse,
  loginDisconnect,
  legacyPingResponse,
};
