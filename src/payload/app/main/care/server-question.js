"use strict";

// Owns asking a running server one question and waiting for its answer: over the remote console
// where it listens, so the answers stay out of the console the user reads, else over the console.
// The game runs both consoles' commands on its main thread only, so no answer means the game is stuck.

const { runtimeOf } = require("../servers/runtimes");
const { rconOf, sendRaw } = require("../servers/server-process");
const { rconCommand } = require("../servers/rcon");

/** @typedef {import("../servers/settings").Server} Server */

/**
 * The server's answer, or null when none came within timeoutMs or the server is not running.
 * @param {Server} s @param {string} command
 * @param {RegExp} consoleAnswer the console line that answers, when the question goes over the console
 * @param {number} timeoutMs
 * @returns {Promise<string | null>}
 */
async function askServer(s, command, consoleAnswer, timeoutMs) {
  const rt = runtimeOf(s.id);
  const rconPort = rt.rconPort ?? rt.outside?.rconPort ?? null;
  if (rconPort) {
    try {
      return await rconCommand({ ...rconOf(s, rconPort), command, timeoutMs });
    } catch (err) {
      if (/** @type {{ timedOut?: boolean }} */ (err).timedOut) return null;
      // Refused or not logged in: the remote console is down, not necessarily the game.
    }
  }
  if (!rt.proc) return null;
  return new Promise((resolve) => {
    /** @param {string} line */
    const waiter = (line) => {
      if (!consoleAnswer.test(line)) return;
      done(line);
    };
    /** @param {string | null} answer */
    const done = (answer) => {
      clearTimeout(timer);
      rt.lineWaiters.delete(waiter);
      resolve(answer);
    };
    const timer = setTimeout(() => done(null), timeoutMs);
    rt.lineWaiters.add(waiter);
    sendRaw(s, command);
  });
}

module.exports = { askServer };
