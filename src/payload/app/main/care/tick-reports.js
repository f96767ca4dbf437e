"use strict";

// Owns asking the game how long a tick takes: the command each server software answers, and reading its answer.

const { serverMessage } = require("../servers/console-lines");

/** @typedef {import("../servers/settings").Server} Server */

/**
 * The command that reports tick time, or null where the game has none: Paper and its forks
 * answer `mspt`; the official server has `tick query` since 1.20.3 (snapshot 23w43a).
 * @param {Server} s
 */
function tickCommand(s) {
  if (s.software === "paper") return "mspt";
  const v = s.gameVersion;
  let m = /^1\.(\d+)(?:\.(\d+))?/.exec(v);
  if (m) return Number(m[1]) > 20 || (Number(m[1]) === 20 && Number(m[2] || 0) >= 3) ? "tick query" : null;
  if (/^\d{2}\.\d+/.test(v)) return "tick query"; // year-based releases
  m = /^(\d{2})w(\d{2})[a-z]$/.exec(v);
  if (m) return Number(m[1]) * 100 + Number(m[2]) >= 2343 ? "tick query" : null;
  return null;
}

// Paper's numbers follow the server's locale ("12,3" in German); the game's own use a point.
const DECIMAL = "\\d+[.,]\\d+";
const TRIPLE = new RegExp(`(${DECIMAL})/${DECIMAL}/${DECIMAL}`, "g");

/**
 * Milliseconds per tick in an answer to `tick query` or `mspt`, or null when it has none.
 * The answer may be console lines with their log prefix, or the remote console's text, where
 * the game joins its messages with or without line breaks and Paper keeps its colour codes.
 * The official server's average follows the last hundred ticks; of Paper's windows, the longest (last) is taken.
 * @param {string} text
 */
function parseTickReport(text) {
  const plain = text
    .replace(/§[0-9a-fk-orx]/gi, "")
    .split(/\r?\n/)
    .map((line) => serverMessage(line) ?? line)
    .join("\n");
  const vanilla = /Average time per tick: (\d+(?:\.\d+)?)ms/.exec(plain);
  if (vanilla) return Number(vanilla[1]);
  // The line after Paper's header, which may also stand alone when read from the console.
  const paper = /(?:^|\n|:)\s*◴ ([^\n]*)/.exec(plain);
  if (!paper) return null;
  const triples = [...paper[1].matchAll(TRIPLE)];
  if (!triples.length) return null;
  return Number(triples[triples.length - 1][1].replace(",", "."));
}

module.exports = { tickCommand, parseTickReport };
