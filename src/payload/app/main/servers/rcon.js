"use strict";

// The game's remote console (RCON): how the app reaches a server whose console it no
// longer holds, such as one left running when the app was ended.

const net = require("node:net");
const crypto = require("node:crypto");

const LOGIN = 3;
const COMMAND = 2;
const AUTH_RESPONSE = 2;
// id, type and the two closing NULs; the game splits longer answers at 4096 bytes of text.
const LOGIN_ID = 1;
const COMMAND_ID = 2;
const SMALLEST_LENGTH = 10;
const LARGEST_LENGTH = 10 + 4096;
const NOT_A_GAME_SERVER = "원격 콘솔(RCON) 포트의 프로그램이 게임 서버의 방식으로 대답하지 않습니다.";

/**
 * A new password for server.properties at each start: long and random. It sits in
 * server.properties like the rest of the file, so the files page shows it and backups keep it;
 * the app itself never logs it.
 */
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
    const timer = setTimeout(() => finish(Object.assign(new Error("원격 콘솔(RCON)이 제때 대답하지 않습니다."), { timedOut: true })), timeoutMs);
    socket.on("connect", () => socket.write(packet(LOGIN_ID, LOGIN, password)));
    socket.on("data", (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      while (buffered.length >= 4) {
        const length = buffered.readInt32LE(0);
        // Whatever listens on a recorded port may not be a game server; a length it makes up
        // must not stall the parse or grow the buffer without end.
        if (length < SMALLEST_LENGTH || length > LARGEST_LENGTH) {
          return finish(new Error(NOT_A_GAME_SERVER));
        }
        if (buffered.length < 4 + length) break;
        const id = buffered.readInt32LE(4);
        const type = buffered.readInt32LE(8);
        const body = buffered.subarray(12, 4 + length - 2).toString("utf8");
        buffered = buffered.subarray(4 + length);
        if (!sent) {
          if (id === -1) return finish(new Error("원격 콘솔(RCON)이 이 앱의 비밀번호를 받아들이지 않습니다."));
          if (id !== LOGIN_ID || type !== AUTH_RESPONSE) {
            return finish(new Error(NOT_A_GAME_SERVER));
          }
          sent = true;
          socket.write(packet(COMMAND_ID, COMMAND, command));
        } else if (id === COMMAND_ID) {
          return finish(null, body);
        }
      }
    });
    socket.on("error", (err) => finish(new Error(`원격 콘솔(RCON)에 연결하지 못했습니다: ${err.message}`)));
    socket.on("close", () => (sent ? finish(null) : finish(new Error("원격 콘솔(RCON)이 연결을 끊었습니다."))));
  });
}

module.exports = { newRconPassword, rconCommand };
