"use strict";

// Owns a stop the user asked for: a warning in the game's chat, a few seconds for players to finish, then the stop.

const { limits } = require("../platform/limits");
const { runtimeOf, appendLog } = require("./runtimes");
const { stopServer, sendRaw } = require("./server-process");
const { refuseWhileBackingUp } = require("./server-work");
const { cancelRestart } = require("./crash-restart");

/** @typedef {import("./settings").Server} Server */

const STOP_WARNING = "서버가 곧 꺼집니다";

/** @param {Server} s */
async function stopWithWarning(s) {
  // A server down after a crash stays down when the user asks for a stop.
  const waited = cancelRestart(s);
  const rt = runtimeOf(s.id);
  rt.crashedAt = null;
  if (waited && !rt.proc && !rt.outside) {
    rt.lastError = "";
    return true;
  }
  // Before the warning: a stop refused after it would leave players told of a stop that never comes.
  refuseWhileBackingUp(s);
  if (rt.proc && rt.status === "running" && limits.stopWarningMs > 0) {
    // Asked for from now on: an end during the warning is not a crash.
    rt.stopRequested = true;
    rt.status = "stopping";
    sendRaw(s, `say ${STOP_WARNING}`);
    appendLog(s, `[Wrenbarrow] 접속한 사람들에게 알리고 ${Math.round(limits.stopWarningMs / 1000)}초 뒤 끕니다.`);
    await new Promise((resolve) => setTimeout(resolve, limits.stopWarningMs));
  }
  return stopServer(s);
}

module.exports = { stopWithWarning };
