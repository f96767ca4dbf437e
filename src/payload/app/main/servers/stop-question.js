"use strict";

// Owns the question put to the user when a server goes quiet while stopping: end it or keep waiting.

const { limits } = require("../platform/limits");
const { askUser } = require("../platform/dialogs");
const { appendLog } = require("./runtimes");

/** @typedef {import("./settings").Server} Server */

/**
 * Whether to end a server that has gone quiet while stopping; `canAsk` is false while
 * Windows ends the session, when nobody can answer and the app keeps waiting.
 * @param {Server} s @param {boolean} canAsk @param {AbortSignal} signal @param {boolean} [outside] a server left running by an ended run of the app
 * @returns {Promise<boolean>}
 */
async function askToEnd(s, canAsk, signal, outside = false) {
  if (!canAsk) return new Promise(() => {});
  const seconds = Math.round(limits.stopQuietMs / 1000);
  const options = {
    type: /** @type {const} */ ("warning"),
    title: "Wrenbarrow",
    buttons: ["계속 기다리기", "강제로 끝내기"],
    defaultId: 0,
    cancelId: 0,
    noLink: true,
    signal,
    // The output of a server left running went with the run that started it.
    message: outside
      ? `'${s.name}' 서버가 ${seconds}초가 지나도 꺼지지 않았습니다. 앱 밖에서 실행 중이라 서버의 출력은 볼 수 없습니다.`
      : `'${s.name}' 서버가 ${seconds}초 넘게 아무 출력 없이 꺼지지 않고 있습니다.`,
    detail: "강제로 끝내면 마지막으로 저장한 뒤의 변경(월드, 플레이어 정보)이 사라질 수 있습니다. 기다리면 스스로 꺼질 수도 있습니다.",
  };
  const r = await askUser(options);
  return r.response === 1;
}

/** @param {Server} s */
function logForcedEnd(s) {
  appendLog(s, "[Wrenbarrow] 사용자의 확인을 받아 서버 프로세스를 강제로 끝냅니다.");
}

module.exports = { askToEnd, logForcedEnd };
