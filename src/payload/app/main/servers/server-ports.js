"use strict";

// Owns which ports the servers of the list take, so that two of ours never fight over one: a new
// server gets a port none of the others uses, and a start is told which of them holds its port.

const { settings } = require("./settings");
const { serverPort, propertyValue } = require("./properties");
const { runtimeOf, isRunning } = require("./runtimes");

/** @typedef {import("./settings").Server} Server */

const GAME_PORT = 25565;

/** Where the game listens: the port its process was started with, while it runs. @param {Server} s */
function listeningPort(s) {
  return runtimeOf(s.id).port ?? serverPort(s);
}

/** The ports the servers of the list but `s` use for their game and their remote console. @param {Server | null} s */
function portsTaken(s) {
  /** @type {Set<number>} */
  const taken = new Set();
  for (const other of settings.servers) {
    if (other === s) continue;
    try {
      taken.add(listeningPort(other));
      const rcon = Number(propertyValue(other, "rcon.port"));
      if (rcon) taken.add(rcon);
    } catch {
      // Another server's unreadable settings do not keep this one from its port.
    }
  }
  return taken;
}

/** The game's usual port when no server of the list uses it, else the next free one above it. */
function freeGamePort() {
  const taken = portsTaken(null);
  let port = GAME_PORT;
  while (taken.has(port) && port < 65535) port++;
  return port;
}

/** The server of the list that runs on `port` now, other than `s`. @param {Server} s @param {number} port */
function portHolder(s, port) {
  // A sleeping server's listener holds its port too.
  return settings.servers.find((other) => other !== s && (isRunning(other) || !!runtimeOf(other.id).sleep) && listeningPort(other) === port) || null;
}

module.exports = { GAME_PORT, listeningPort, portsTaken, freeGamePort, portHolder };
