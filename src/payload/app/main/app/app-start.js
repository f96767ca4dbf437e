"use strict";

// Owns the app starting on its own: at the user's sign-in, hidden in the tray, and the servers chosen to start with the app.

const { app } = require("electron");
const { errorText } = require("../platform/error-text");
const { switchArg } = require("../platform/input-checks");
const { settings } = require("../servers/settings");
const { runtimeOf, appendLog } = require("../servers/runtimes");
const { startServer } = require("../servers/server-process");
const { tellUser } = require("../notices/notifications");

// Only the sign-in entry passes it, so a start by the user always shows the window.
const SIGN_IN_FLAG = "--signed-in";

function startedAtSignIn() {
  return process.argv.includes(SIGN_IN_FLAG);
}

/** @param {NodeJS.Platform} [platform] */
function startsAtSignIn(platform = process.platform) {
  const item = app.getLoginItemSettings({ args: [SIGN_IN_FLAG] });
  // openAtLogin stays true when the user turns the app off in the Task Manager's Startup tab.
  return platform === "win32" ? item.executableWillLaunchAtLogin : item.openAtLogin;
}

/** @param {unknown} value */
function setStartAtSignIn(value) {
  const on = switchArg(value);
  app.setLoginItemSettings({ openAtLogin: on, args: [SIGN_IN_FLAG] });
  return startsAtSignIn();
}

function startChosenServers() {
  for (const s of settings.servers) {
    if (s.autoStart !== true) continue;
    try {
      startServer(s);
      appendLog(s, "[Wrenbarrow] 앱과 함께 서버를 시작했습니다.");
    } catch (err) {
      runtimeOf(s.id).lastError = `앱과 함께 시작하지 못했습니다: ${errorText(err)}`;
      tellUser("crashed", `'${s.name}' 서버를 시작하지 못했습니다`, errorText(err));
    }
  }
}

module.exports = { startedAtSignIn, startsAtSignIn, setStartAtSignIn, startChosenServers };
