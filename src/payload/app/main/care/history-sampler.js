"use strict";

// Owns measuring each running server once a minute (tick time, the process's memory, players
// online) into its history, and saving the history now and then and at the end.

const { limits } = require("../platform/limits");
const { settings } = require("../servers/settings");
const { runtimeOf } = require("../servers/runtimes");
const { askServer } = require("./server-question");
const { tickCommand, parseTickReport } = require("./tick-reports");
const { processMemory } = require("../servers/resources");
const { onlinePlayers } = require("../servers/players");
const { loadHistory, recordPoint, saveHistory } = require("./server-history");

/** @typedef {import("../servers/settings").Server} Server */

// Each sample writes little; a write every ten keeps the disk quiet and loses at most ten minutes.
const SAMPLES_PER_SAVE = 10;
const TICK_ANSWER = /Average time per tick|◴/;

/** @type {ReturnType<typeof setInterval> | null} */
let sampling = null;
let samplesSinceSave = 0;

/** @param {Server} s */
async function sample(s) {
  const rt = runtimeOf(s.id);
  const pid = rt.proc?.pid ?? rt.outside?.pid;
  if (!pid || !["running", "outside"].includes(rt.status) || rt.hungSince !== null) return;
  const at = Date.now();
  const command = tickCommand(s);
  const [answer, memoryBytes] = await Promise.all([
    command ? askServer(s, command, TICK_ANSWER, limits.rconMs) : Promise.resolve(null),
    processMemory(pid),
  ]);
  // The console's own player list knows nothing of a server left running by an ended app.
  const players = rt.proc ? onlinePlayers(s).names.length : null;
  recordPoint(s.id, {
    at,
    tickMs: answer === null ? null : parseTickReport(answer),
    memoryMb: memoryBytes === null ? null : Math.round(memoryBytes / 1048576),
    players,
  });
}

async function sampleAll() {
  await Promise.allSettled(settings.servers.map(sample));
  if (++samplesSinceSave >= SAMPLES_PER_SAVE) {
    samplesSinceSave = 0;
    saveHistory();
  }
}

function watchHistory() {
  loadHistory(settings.servers.map((s) => s.id));
  sampling = setInterval(sampleAll, limits.historySampleMs);
  sampling.unref();
}

/** The app is quitting: what was measured is kept. */
function stopHistory() {
  if (sampling) clearInterval(sampling);
  saveHistory();
}

module.exports = { watchHistory, stopHistory, sampleAll };
