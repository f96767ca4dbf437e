"use strict";

// Who is online, read from console lines of the game's and the fork's log formats, old and current.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const { Roster } = mainModule("servers/player-roster.js");

const vanilla = (msg) => `[21:04:11] [Server thread/INFO]: ${msg}`;
const fork = (msg) => `[21:04:11 INFO]: ${msg}`;
const dated = (msg) => `2013-07-01 21:04:11 [INFO] ${msg}`;

/** @param {string[]} lines */
function onlineAfter(lines) {
  const r = new Roster();
  for (const l of lines) r.read(l);
  return r.names();
}

test("joins and leaves in each format give the online list", () => {
  const cases = [
    ["current join and leave", [vanilla("Steve joined the game"), vanilla("Alex joined the game"), vanilla("Steve left the game")], ["Alex"]],
    ["the fork's format", [fork("Steve joined the game"), fork("Alex_01 joined the game"), fork("Alex_01 left the game")], ["Steve"]],
    ["login line with the address", [vanilla("Steve[/192.168.0.12:51234] logged in with entity id 241 at (12.5, 64.0, -3.5)")], ["Steve"]],
    ["the fork's login line names the world", [fork("Steve[/127.0.0.1:53021] logged in with entity id 97 at ([world]0.5, 64.0, 0.5)")], ["Steve"]],
    ["before 1.7: login and lost connection", [dated("Steve [/10.0.0.5:50000] logged in with entity id 12 at (1.5, 70.0, 2.5)"), dated("Alex[/10.0.0.6:50001] logged in with entity id 13 at (0, 0, 0)"), dated("Steve lost connection: disconnect.quitting")], ["Alex"]],
    ["a kick, then its lost connection and leave", [vanilla("Steve joined the game"), vanilla("Kicked Steve: Kicked by an operator"), vanilla("Steve lost connection: Kicked by an operator"), vanilla("Steve left the game")], []],
    ["a kick alone removes the player", [fork("Steve joined the game"), fork("Kicked player Steve. With reason:Kicked by an operator.")], []],
    ["a changed name replaces the old one", [vanilla("OldName joined the game"), vanilla("NewName (formerly known as OldName) joined the game")], ["NewName"]],
    ["names are one player whatever their case", [vanilla("Steve joined the game"), vanilla("steve left the game")], []],
    ["a name of offline mode and a Bedrock player's", [vanilla("홍길동 joined the game"), fork(".BedrockKim joined the game"), vanilla("There are 2 of a max of 20 players online: 홍길동, .BedrockKim")], [".BedrockKim", "홍길동"].sort((a, b) => a.localeCompare(b))],
  ];
  for (const [what, lines, names] of cases) assert.deepEqual(onlineAfter(lines), names, what);
});

test("chat and other lines that only look like a join change nothing", () => {
  const lines = [
    vanilla("<Bob> Steve joined the game"),
    fork("<Bob> Steve joined the game"),
    fork("[Not Secure] <Bob> Steve joined the game"),
    vanilla("[Server] Steve joined the game"),
    vanilla("<Bob> joined the game"),
    vanilla("[Server] joined the game"),
    vanilla("* Bob Steve joined the game"),
    "[21:04:11] [Async Chat Thread - #0/INFO]: <Bob> Steve joined the game",
    "[21:04:11] [Server thread/WARN]: Steve joined the game",
    "Steve joined the game",
    vanilla("Steve joined the game and left"),
    vanilla("Two Words joined the game"),
    vanilla("A_name_that_is_far_too_long joined the game"),
    vanilla("Disconnecting Steve (/1.2.3.4:5): You are not white-listed on this server!"),
    vanilla("com.mojang.authlib.GameProfile@1a2b (/1.2.3.4:5) lost connection: Disconnected"),
  ];
  assert.deepEqual(onlineAfter(lines), []);
  assert.deepEqual(onlineAfter([vanilla("Bob joined the game"), vanilla("<Steve> Bob left the game")]), ["Bob"], "a leave said in chat");
});

test("the list command's answer replaces what the lines said", () => {
  const drifted = [vanilla("Steve joined the game"), vanilla("Ghost joined the game")];
  const cases = [
    ["1.13 and later, on one line", [vanilla("There are 2 of a max of 20 players online: Steve, Alex")], ["Alex", "Steve"]],
    ["nobody online", [vanilla("There are 0 of a max of 20 players online: ")], []],
    ["the fork's wording", [fork("There are 1 of a max of 20 players online: Alex")], ["Alex"]],
    ["before 1.13, names on the next line", [vanilla("There are 2/20 players online:"), vanilla("Alex, Steve")], ["Alex", "Steve"]],
    ["before 1.13, nobody", [vanilla("There are 0/20 players online:"), vanilla("")], []],
    ["before 1.13, another line between", [vanilla("There are 1/20 players online:"), vanilla("Saving the game (this may take a moment!)"), vanilla("Alex joined the game")], ["Alex", "Ghost", "Steve"]],
  ];
  for (const [what, lines, names] of cases) assert.deepEqual(onlineAfter([...drifted, ...lines]), names, what);
});
