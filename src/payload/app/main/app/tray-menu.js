"use strict";

// Owns the servers in the tray's menu: each with its state, and starting or stopping it without opening the window.

const { errorText } = require("../platform/error-text");
const { settings, selectServer } = require("../servers/settings");
const { runtimeOf } = require("../servers/runtimes");
const { workOn } = require("../servers/server-work");
const { startOrWake, stopOrEndSleep } = require("../sleep/server-sleep");
const { setServerItems } = require("./tray");
const { notify } = require("../platform/balloons");

/** @typedef {import("../servers/settings").Server} Server */

const STATES = { stopped: "꺼짐", starting: "켜는 중", running: "실행 중", stopping: "끄는 중", outside: "앱 밖에서 실행 중", sleeping: "잠자는 중" };
// The menu is rebuilt only when what it shows has changed, so an open menu is not pulled away needlessly.
const CHECK_MS = 2000;

/** @param {Server} s */
function stateText(s) {
  const rt = runtimeOf(s.id);
  const work = workOn(s);
  if (work) return `${work} 중`;
  if (rt.restartAt) return "재시작 대기";
  if (rt.status === "stopped" && rt.lastError) return "오류로 꺼짐";
  const state = STATES[/** @type {keyof typeof STATES} */ (rt.status)] || rt.status;
  const woken = rt.wokeBy && (rt.status === "starting" || rt.status === "running");
  return woken ? `${state} · ${rt.wokeBy?.name} 님이 깨움` : state;
}

/** @param {Server} s @param {() => void} showWindow @returns {Electron.MenuItemConstructorOptions} */
function serverItem(s, showWindow) {
  const rt = runtimeOf(s.id);
  // A sleeping server offers both: 시작 wakes it, 중지 ends the sleep.
  const off = (rt.status === "stopped" && !rt.outside) || rt.status === "sleeping";
  /** @param {unknown} err */
  const failed = (err) => notify(`'${s.name}' 서버`, errorText(err));
  return {
    label: `${s.name} · ${stateText(s)}`,
    submenu: [
      off
        ? {
            label: "시작",
            enabled: !workOn(s),
            click: () => {
              startOrWake(s).catch(failed);
            },
          }
        : { label: "중지", enabled: rt.status !== "stopping" && !workOn(s), click: () => stopOrEndSleep(s).catch(failed) },
      ...(rt.status === "sleeping" ? [{ label: "중지", click: () => stopOrEndSleep(s).catch(failed) }] : []),
      {
        label: "창에서 보기",
        click: () => {
          selectServer(s);
          showWindow();
        },
      },
    ],
  };
}

/** @param {() => void} showWindow */
function followServersInTray(showWindow) {
  let shown = "";
  const update = () => {
    const items = settings.servers.map((s) => serverItem(s, showWindow));
    const now = JSON.stringify(items.map((i) => [i.label, /** @type {any[]} */ (i.submenu).map((x) => [x.label, x.enabled])]));
    if (now === shown) return;
    shown = now;
    setServerItems(items);
  };
  update();
  setInterval(update, CHECK_MS).unref();
}

module.exports = { followServersInTray };
