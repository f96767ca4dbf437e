"use strict";

// Owns keeping the PC awake while servers run: Windows' sleep would cut every player off and
// leave the world unsaved. With the user's setting, the PC may sleep while nobody is online.

const { powerSaveBlocker } = require("electron");
const { settings, changeSettings } = require("./settings");
const { consoleLines, serverEvents, isRunning, existingRuntime } = require("./runtimes");
const { switchArg } = require("../platform/input-checks");
const { onlinePlayers } = require("./players");

// Servers left running by an ended run of the app come and go without an event.
const RECHECK_MS = 30_000;

/** @type {number | null} */
let blocker = null;

function mustStayAwake() {
  // A sleeping server counts: asleep with the PC, it could not wake for a friend.
  const running = settings.servers.filter((s) => isRunning(s) || existingRuntime(s.id)?.sleep);
  if (!settings.sleepWhenEmpty) return running.length > 0;
  return running.some((s) => onlinePlayers(s).names.length > 0);
}

/** Holds one blocker while the PC must stay awake, none otherwise. */
function keepAwakeAsNeeded() {
  const needed = mustStayAwake();
  if (needed && blocker === null) blocker = powerSaveBlocker.start("prevent-app-suspension");
  else if (!needed && blocker !== null) {
    powerSaveBlocker.stop(blocker);
    blocker = null;
  }
}

function watchKeepAwake() {
  serverEvents.on("started", keepAwakeAsNeeded);
  serverEvents.on("ended", keepAwakeAsNeeded);
  // Joins and leaves show in the console.
  consoleLines.on("line", () => {
    if (settings.sleepWhenEmpty) keepAwakeAsNeeded();
  });
  setInterval(keepAwakeAsNeeded, RECHECK_MS).unref();
}

/** @param {unknown} value */
function setSleepWhenEmpty(value) {
  const on = switchArg(value);
  changeSettings({ sleepWhenEmpty: on });
  keepAwakeAsNeeded();
  return on;
}

module.exports = { watchKeepAwake, keepAwakeAsNeeded, setSleepWhenEmpty };
