"use strict";

// Owns noticing a server that stopped answering while its process lives: after its "Done" line a
// cheap question every minute (`list`; over the remote console for a server an ended app left
// running), and past a generous, settable bound a hang that the card and a notice tell; with
// crash restart on, the server is ended and started again like after a crash.

const { limits } = require("../platform/limits");
const { settings } = require("../servers/settings");
const { runtimeOf, appendLog, serverEvents } = require("../servers/runtimes");
const { workOn } = require("../servers/server-work");
const { askServer } = require("./server-question");
const { tellUser } = require("../notices/notifications");

/** @typedef {import("../servers/settings").Server} Server */

const DEFAULT_HANG_MINUTES = 5;
const HANG_MINUTES = /** @type {const} */ ([2, 60]);
const LIST_ANSWER = /There are \d+/;

/** Per running server: when it last answered and whether a question is out. @type {Map<string, { answeredAt: number, asking: boolean }>} */
const watched = new Map();
/** @type {ReturnType<typeof setInterval> | null} */
let check = null;

/** @param {Server} s */
function hangMinutesOf(s) {
  const v = s.hangMinutes;
  return typeof v === "number" && Number.isInteger(v) && v >= HANG_MINUTES[0] && v <= HANG_MINUTES[1] ? v : DEFAULT_HANG_MINUTES;
}

/** @param {Server} s */
function checkServer(s) {
  const rt = runtimeOf(s.id);
  // Starting (loading or generating the world) and stopping (saving it) may take long without answers;
  // a server an ended app left running was up long before.
  if (!((rt.status === "running" && rt.proc) || (rt.status === "outside" && rt.outside))) {
    watched.delete(s.id);
    return;
  }
  const now = performance.now();
  let w = watched.get(s.id);
  if (!w) watched.set(s.id, (w = { answeredAt: now, asking: false }));
  // A backup holds the game in a save of its own, with its own time limit.
  if (workOn(s)) w.answeredAt = now;
  const boundMs = hangMinutesOf(s) * 60 * 1000;
  if (!w.asking) {
    w.asking = true;
    const asked = w;
    // One line a minute in the console, and its answer keeps the list of players right.
    askServer(s, "list", LIST_ANSWER, boundMs, { consoleFirst: true }).then((answer) => {
      asked.asking = false;
      // A remote console closed by the process's end answers with nothing.
      if (answer === null || !LIST_ANSWER.test(answer) || watched.get(s.id) !== asked) return;
      asked.answeredAt = performance.now();
      if (rt.hungSince !== null) answersAgain(s);
    });
  }
  if (rt.hungSince === null && now - w.answeredAt >= boundMs) onHang(s, boundMs);
}

/** @param {Server} s @param {number} boundMs */
function onHang(s, boundMs) {
  const rt = runtimeOf(s.id);
  rt.hungSince = Date.now();
  const minutes = Math.round(boundMs / 60000);
  const restarts = s.crashRestart !== false && !!rt.proc;
  appendLog(s, `[Wrenbarrow] 서버가 ${minutes}분 넘게 대답하지 않습니다(응답 없음). 프로세스는 살아 있습니다.`);
  tellUser(
    "hang",
    `'${s.name}' 서버가 응답하지 않습니다`,
    restarts ? `${minutes}분 넘게 대답이 없어 서버를 끝내고 다시 시작합니다.` : `${minutes}분 넘게 대답이 없습니다. 콘솔 기록을 확인하세요.`,
  );
  if (!restarts) return;
  appendLog(s, "[Wrenbarrow] 응답 없는 서버 프로세스를 끝냅니다. 마지막으로 저장한 뒤의 변경은 사라질 수 있습니다.");
  // A stuck game ignores a polite end and its shutdown would wait for the stuck thread.
  rt.proc?.kill("SIGKILL");
}

/** @param {Server} s */
function answersAgain(s) {
  runtimeOf(s.id).hungSince = null;
  appendLog(s, "[Wrenbarrow] 서버가 다시 대답합니다.");
}

function watchForHangs() {
  serverEvents.on("ended", (/** @type {Server} */ s) => watched.delete(s.id));
  check = setInterval(() => settings.servers.forEach(checkServer), limits.hangCheckMs);
  check.unref();
}

function stopHangWatch() {
  if (check) clearInterval(check);
  watched.clear();
}

module.exports = { watchForHangs, stopHangWatch, hangMinutesOf, HANG_MINUTES };
