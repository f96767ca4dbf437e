"use strict";

// Which console lines announce a stop that was asked for, in the game's and the fork's log formats.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const { stopAnnounced } = mainModule("servers/console-lines.js");

const formats = {
  vanilla: (msg) => `[21:04:11] [Server thread/INFO]: ${msg}`,
  fork: (msg) => `[21:04:11 INFO]: ${msg}`,
  dated: (msg) => `2013-07-01 21:04:11 [INFO] ${msg}`,
};

test("a stop typed at the console, by an operator in the game or over the remote console is a requested stop; chat is not", () => {
  const cases = [
    ["at the server's console", "Stopping the server", true],
    ["an operator in the game", "[Steve: Stopping the server]", true],
    ["an operator with digits and underscore", "[Alex_01: Stopping the server]", true],
    ["over the remote console", "[Rcon: Stopping the server]", true],
    ["a player's chat", "<Bob> Stopping the server", false],
    ["a player's chat quoting an operator", "<Bob> [Steve: Stopping the server]", false],
    ["say from the console", "[Server] Stopping the server", false],
    ["an emote", "* Bob [Steve: Stopping the server]", false],
    ["more after the stop", "[Steve: Stopping the server] now", false],
  ];
  for (const [what, message, expected] of cases) {
    for (const [format, line] of Object.entries(formats)) assert.equal(stopAnnounced(line(message)), expected, `${what}, ${format}`);
  }
  assert.equal(stopAnnounced("[21:04:11] [Server thread/WARN]: [Steve: Stopping the server]"), false, "not an information line");
  assert.equal(stopAnnounced("[Steve: Stopping the server]"), false, "no log prefix");
});
