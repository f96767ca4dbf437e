"use strict";

// The game's remote console (RCON): how the app reaches a server whose console it no
// longer holds, such as one left running when the app was ended.

const net = require("node:net");
const crypto = require("node:crypto");

const LOGIN = 3;
const COMMAND = 2;

/** A new password for server.properties at each start: long, random, never shown or logged. */
function newRconPassword() {
  return crypto.randomBytes(24).toString("base64url");
}

/** @param {number} id @param {number} type @param {string} body */
function packet(id, type, body) {
  const text = Buffer.from(body, "utf8");
  const out = Buffer.alloc(14 + text.length);
  out.writeInt32LE(10 + text.length, 0);
  out.writeInt32LE(id, 4);
  out.writeInt32LE(type, 8);
  text.copy(out, 12);
  return out;
}

/**
 * Logs in and sends one command; gives back the server's answer, or "" when the server
 * closed the connection instead of answering (as it does while stopping).
 * @param {{ host: string, port: number, password: string, command: string, timeoutMs: number }} o
 * @returns {Promise<string>}
 */
function rconCommand({ host, port, password, command, timeoutMs }) {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ host, port });
    let buffered = Buffer.alloc(0);
    let sent = false;
    /** @param {Error | null} err @param {string} [answer] */
    const finish = (err, answer = "") => {
      clearTimeout(timer);
      socket.destroy();
      if (err) reject(err);
      else resolve(answer);
    };
    const timer = setTimeout(() => finish(new Error("원격 콘솔(RCON)이 제때 대답하지 않습니다.")), timeoutMs);
    socket.on("connect", () => socket.write(packet(1, LOGIN, password)));
    socket.on("data", (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      while (buffered.length >= 4 && buffered.length >= 4 + buffered.readInt32LE(0)) {
        const length = buffered.readInt32LE(0);
        const id = buffered.readInt32LE(4);
        const body = buffered.subarray(12, 4 + length - 2).toString("utf8");
        buffered = buffered.subarray(4 + length);
        if (!sent) {
          if (id === -1) return finish(new Error("원격 콘솔(RCON)이 이 앱의 비밀번호를 받아들이지 않습니다."));
          sent = true;
          socket.write(packet(2, COMMAND, command));
        } else if (id === 2) {
          return finish(null, body);
        }
      }
    });
    socket.on("error", (err) => finish(new Error(`원격 콘솔(RCON)에 연결하지 못했습니다: ${err.message}`)));
    socket.on("close", () => (sent ? finish(null) : finish(new Error("원격 콘솔(RCON)이 연결을 끊었습니다."))));
  });
}

module.exports = { newRconPassword, rconCommand };
