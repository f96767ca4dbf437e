"use strict";

// Owns the remote console's settings in server.properties: turned on with a new password before
// each start, on a port no other listed server uses, and read back to reach a server later.

const { limits } = require("../platform/limits");
const { serverPort, setProperties, propertyValue } = require("./properties");
const { newRconPassword } = require("./rcon");
const { settings } = require("./settings");

/** @typedef {import("./settings").Server} Server */

/**
 * Turns the game's remote console on with a new password before each start: it is how a
 * later run of the app stops this server if this one is ended meanwhile. The console
 * listens where the game listens; only the game's own port is ever opened to the internet.
 * @param {Server} s @returns {number} the console's port
 */
function enableRcon(s) {
  const port = freeRconPort(s);
  setProperties(s, { "enable-rcon": "true", "rcon.port": String(port), "rcon.password": newRconPassword() });
  return port;
}

/** A port near the game's that no server in the list uses for its game or its console. @param {Server} s */
function freeRconPort(s) {
  const game = serverPort(s);
  const taken = new Set([game]);
  for (const other of settings.servers) {
    if (other.id === s.id) continue;
    try {
      taken.add(serverPort(other));
      taken.add(Number(propertyValue(other, "rcon.port")));
    } catch {
      // Another server's unreadable settings do not keep this one from starting.
    }
  }
  for (let offset = 10; ; offset++) {
    for (const port of [game + offset, game - offset]) if (port >= 1 && port <= 65535 && !taken.has(port)) return port;
  }
}

/** The remote console as written before the server's start; it listens where the game does. */
/** @param {Server} s @param {number} port */
function rconOf(s, port) {
  const ip = propertyValue(s, "server-ip").trim();
  return { host: ip && ip !== "0.0.0.0" ? ip : "127.0.0.1", port, password: propertyValue(s, "rcon.password"), timeoutMs: limits.rconMs };
}

module.exports = { enableRcon, rconOf };
