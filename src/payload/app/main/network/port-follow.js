"use strict";

// Owns opening a server's port again at each of its starts (by the user, after a crash, with the
// app) once the user has approved it, and telling on the server's card and in the tray when that fails.

const { errorText } = require("../platform/error-text");
const { runtimeOf, appendLog, serverEvents } = require("../servers/runtimes");
const { trackedMapPort } = require("./port-opening");
const { portView, showReopenError } = require("./port-state");
const { shareAddress } = require("./network-state");
const { isQuitting } = require("../servers/quitting");
const { notify } = require("../platform/balloons");
const { workOn } = require("../servers/server-work");

/** @typedef {import("../servers/settings").Server} Server */

const BUSY_RETRY_MS = 1000;
const FIREWALL = "Windows 방화벽";
// A tray notice shows only a few lines.
const NOTICE_CHARS = 200;

/** Why the port is not as the user left it, or "" when it is. @param {Server} s */
function reopenProblem(s) {
  const v = portView(s.id);
  const failed = v.methods.filter((m) => !m.ok && !m.skipped);
  if (!v.open) {
    const reasons = failed.filter((m) => m.name !== FIREWALL).map((m) => `${m.name}: ${m.message}`);
    return `포트를 다시 열지 못해 친구가 들어올 수 없습니다. ${reasons.join(" / ") || "공유기가 답하지 않았습니다."}`;
  }
  const firewall = failed.find((m) => m.name === FIREWALL);
  return firewall ? `포트는 다시 열었지만 Windows 방화벽 허용 규칙이 없습니다: ${firewall.message}` : "";
}

/** @param {Server} s */
async function reopen(s) {
  const rt = runtimeOf(s.id);
  if (s.keepPortOpen !== true || isQuitting() || !rt.proc) return;
  // A live backup holds the server's work; the port opens once it is done.
  if (workOn(s)) {
    const proc = rt.proc;
    setTimeout(() => rt.proc === proc && reopen(s).catch(() => {}), BUSY_RETRY_MS);
    return;
  }
  // The user opened it since the start, before the game was up.
  if (portView(s.id).checkedAt) return;
  let problem;
  try {
    await trackedMapPort(s, s.firewall === true, { mayAsk: false });
    problem = reopenProblem(s);
  } catch (err) {
    // The server stopped meanwhile: nothing is owed to it.
    if (!rt.proc) return;
    problem = `포트를 다시 열지 못했습니다: ${errorText(err)}`;
  }
  showReopenError(s.id, problem);
  if (!problem) {
    appendLog(s, `[Wrenbarrow] 포트를 다시 열었습니다. 친구용 주소: ${shareAddress(s) || "-"}`);
    return;
  }
  appendLog(s, `[Wrenbarrow] ${problem}`);
  notify(`'${s.name}' 서버의 포트를 다시 열지 못했습니다`, problem.length > NOTICE_CHARS ? `${problem.slice(0, NOTICE_CHARS - 1)}…` : problem);
}

function followStarts() {
  serverEvents.on("running", (s) => {
    reopen(s).catch(() => {});
  });
}

module.exports = { followStarts };
