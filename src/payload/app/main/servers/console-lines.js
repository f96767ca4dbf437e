"use strict";

// Owns reading the game server's console lines: the message behind each log format's prefix.

// Vanilla and the fork's current formats, and the dated format of versions before 1.7.
const PREFIXES = [
  /^\[\d\d:\d\d:\d\d\] \[[^\]]*\/INFO\]: (.*)$/, // [12:00:00] [Server thread/INFO]: msg
  /^\[\d\d:\d\d:\d\d INFO\]: (.*)$/, // [12:00:00 INFO]: msg
  /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[INFO\] (.*)$/, // 2013-07-01 12:00:00 [INFO] msg
];

/**
 * The server's own message in an information line, or null for anything else.
 * @param {string} line
 */
function serverMessage(line) {
  for (const p of PREFIXES) {
    const m = p.exec(line);
    if (m) return m[1];
  }
  return null;
}

/**
 * Whether the line is the server announcing a stop it was asked for: at its console, or by an
 * operator in the game or over the remote console, which it echoes as "[Steve: Stopping the server]".
 * A player's chat carries its own prefix and does not match.
 * @param {string} line
 */
function stopAnnounced(line) {
  return /^(?:Stopping the server|\[\w+: Stopping the server\])$/.test(serverMessage(line) ?? "");
}

module.exports = { serverMessage, stopAnnounced };
