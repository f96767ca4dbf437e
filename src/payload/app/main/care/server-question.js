"use strict";

// Owns asking a running server one question and waiting for its answer, over the console the app
// holds or the remote console. The game runs both consoles' commands on its main thread only, so
// no answer means the game is stuck.

const { runtimeOf } = require("../servers/runtimes");
const { sendRaw } = require("../servers/server-process");
const { rconOf } = require("../servers/remote-console");
const { rconCommand } = require("../servers/rcon");

/** @typedef {import("../servers/settings").Server} Server */

/**
 * The server's answer, or null when none came within timeoutMs or the server is not running.
 * Over the remote console by default: its answer stays out of the console the user reads, though
 * the game logs each connection there. With consoleFirst the console the app holds is asked.
 * @param {Server} s @param {string} command
 * @param {RegExp} consoleAnswer the console line that answers, when the question goes over the console
 * @param {number} timeoutMs
 * @param {{ consoleFirst?: boolean }} [how]
 * @returns {Promise<string | null>}
 */
async function askServer(s, command, consoleAnswer, timeoutMs, { consoleFirst = false } = {}) {
  const rt = runtimeOf(s.id);
  const rconPort = rt.rconPort ?? rt.outside?.rconPort ?? null;
  if (rconPort && !(consoleFirst && rt.proc)) {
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
