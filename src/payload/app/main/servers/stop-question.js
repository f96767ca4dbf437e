"use strict";

// Owns the question put to the user when a server goes quiet while stopping: end it or keep waiting.
// The window it is asked over is handed in by the app, which owns the window.

const { dialog } = require("electron");
const { limits } = require("../platform/limits");
const { appendLog } = require("./runtimes");

/** @typedef {import("./settings").Server} Server */

/** @type {() => Electron.BrowserWindow | null} */
let dialogParent = () => null;

/** @param {() => Electron.BrowserWindow | null} parentOf */
function askOver(parentOf) {
  dialogParent = parentOf;
}

/**
 * Whether to end a server that has gone quiet while stopping; `canAsk` is false while
 * Windows ends the session, when nobody can answer and the app keeps waiting.
 * @param {Server} s @param {boolean} canAsk @param {AbortSignal} signal
 * @returns {Promise<boolean>}
 */
async function askToEnd(s, canAsk, signal) {
  if (!canAsk) return new Promise(() => {});
  const options = {
    type: /** @type {const} */ ("warning"),
    title: "Wrenbarrow",
    buttons: ["계속 기다리기", "강제로 끝내기"],
    defaultId: 0,
    cancelId: 0,
    noLink: true,
    signal,
    message: `'${s.name}' 서버가 ${Math.round(limits.stopQuietMs / 1000)}초 넘게 아무 출력 없이 멈추지 않고 있습니다.`,
    detail: "강제로 끝내면 마지막으로 저장한 뒤의 변경(월드, 플레이어 정보)이 사라질 수 있습니다. 기다리면 스스로 멈출 수도 있습니다.",
  };
  const parent = dialogParent();
  const r = parent ? await dialog.showMessageBox(parent, options) : await dialog.showMessageBox(options);
  return r.response === 1;
}

/** @param {Server} s */
function logForcedEnd(s) {
  appendLog(s, "[Wrenbarrow] 사용자의 확인을 받아 서버 프로세스를 강제로 끝냅니다.");
}

module.exports = { askOver, askToEnd, logForcedEnd };
