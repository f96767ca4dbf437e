"use strict";

// Owns carrying the shown server's console to the window: lines gathered per short tick into one
// message, nothing sent while the window is hidden (it asks for the tail when shown again).

const { settings } = require("../servers/settings");
const { consoleLines, runtimeOf } = require("../servers/runtimes");

// Long enough that a chatty server costs a few messages a second, short enough to read as live.
const TICK_MS = 50;
// The window keeps no more than this; older lines of one tick would only be dropped there.
const MOST_LINES = 2000;

/** @type {{ id: string, lines: string[] }} */
let pending = { id: "", lines: [] };
/** @type {NodeJS.Timeout | null} */
let timer = null;
/** @type {() => Electron.WebContents | null} */
let shownWindow = () => null;

/** Sends what the tick gathered as one text, lines joined by line feeds (a console line holds none). */
function flush() {
  if (timer) clearTimeout(timer);
  timer = null;
  const { id, lines } = pending;
  pending = { id: "", lines: [] };
  const contents = shownWindow();
  if (contents && lines.length && id === settings.selectedId) contents.send("log", lines.join("\n"));
}

/** @param {string} id @param {string} line */
function gather(id, line) {
  if (id !== settings.selectedId || !shownWindow()) return;
  if (pending.id !== id) pending = { id, lines: [] };
  pending.lines.push(line);
  if (pending.lines.length > MOST_LINES) pending.lines.splice(0, pending.lines.length - MOST_LINES);
  timer ??= setTimeout(flush, TICK_MS);
}

/**
 * From now on the console of the selected server goes to the window `shown` gives: null while
 * the window is hidden or minimized.
 * @param {() => Electron.WebContents | null} shown
 */
function relayConsole(shown) {
  shownWindow = shown;
  consoleLines.on("line", gather);
}

/**
 * The console as the window shows it from now on. Lines gathered before are sent first, so
 * that they arrive before this tail, which holds them, rather than after it as a repeat.
 * @param {import("../servers/settings").Server} s
 */
function consoleTail(s) {
  flush();
  return runtimeOf(s.id).log.slice(-MOST_LINES);
}

module.exports = { relayConsole, consoleTail };
