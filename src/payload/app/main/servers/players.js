"use strict";

// Owns who is online on each server: joins and leaves read from the console, checked against
// the list command's answer, and sending one of them off the server.

const { limits } = require("../platform/limits");
const { playerNameArg, Roster } = require("./player-roster");
const { consoleLines, serverEvents, runtimeOf } = require("./runtimes");
const { sendCommand, sendRaw } = require("./server-process");

/** @typedef {import("./settings").Server} Server */

/** Servers whose process runs, with who is on them. @type {Map<string, { server: Server, roster: Roster, listCheck: ReturnType<typeof setInterval> }>} */
const watched = new Map();

/** Asks the server for its own list; the answer comes back through the console. @param {Server} s */
function checkPlayers(s) {
  if (!runtimeOf(s.id).proc) throw new Error("서버가 실행 중이 아닙니다.");
  sendRaw(s, "list");
  return true;
}

/** @param {string} id */
function unwatch(id) {
  const w = watched.get(id);
  if (w) clearInterval(w.listCheck);
  watched.delete(id);
}

function watchPlayers() {
  consoleLines.on("line", (/** @type {string} */ id, /** @type {string} */ line) => {
    const w = watched.get(id);
    if (!w) return;
    const before = w.roster.names();
    w.roster.read(line);
    const after = w.roster.names();
    const joined = after.filter((n) => !before.includes(n));
    const left = before.filter((n) => !after.includes(n));
    if (joined.length || left.length) serverEvents.emit("players", w.server, { joined, left });
  });
  serverEvents.on("started", (/** @type {Server} */ s) => {
    unwatch(s.id);
    // Nobody is on a server that has just started. Lines can be missed later (a format we do not
    // know, a plugin that rewords them); the list corrects them.
    const listCheck = setInterval(() => {
      if (runtimeOf(s.id).status === "running") sendRaw(s, "list");
    }, limits.playerCheckMs);
    watched.set(s.id, { server: s, roster: new Roster(), listCheck });
  });
  serverEvents.on("ended", (/** @type {Server} */ s) => unwatch(s.id));
}

/** @param {Server} s */
function onlinePlayers(s) {
  return { running: !!runtimeOf(s.id).proc, names: watched.get(s.id)?.roster.names() ?? [] };
}

/** @param {Server} s @param {unknown} player */
function kickPlayer(s, player) {
  const name = playerNameArg(player);
  if (!runtimeOf(s.id).proc) throw new Error("서버가 켜져 있을 때만 내보낼 수 있습니다.");
  return sendCommand(s, `kick ${name}`);
}

module.exports = { watchPlayers, onlinePlayers, checkPlayers, kickPlayer };
