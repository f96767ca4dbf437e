"use strict";

// Owns the game's remote console (RCON) settings: at each start the user's own are used as set;
// where it is off, the app turns it on only with the user's consent, filling in only what is empty;
// and read back to reach a server whose console the app no longer holds.

const { limits } = require("../platform/limits");
const { errorText } = require("../platform/error-text");
const { askUser } = require("../platform/dialogs");
const { switchArg } = require("../platform/input-checks");
const { newRconPassword } = require("./rcon");
const { setProperties, propertyValue, serverPort } = require("./properties");
const { settings, changeSettings } = require("./settings");
const { appendLog } = require("./runtimes");
const { portsTaken } = require("./server-ports");

/** @typedef {import("./settings").Server} Server */

// The game's own default when rcon.port is not set.
const GAME_DEFAULT_PORT = 25575;

/** The console as server.properties sets it now; an unreadable file reads as one with nothing set. @param {Server} s */
function consoleSettings(s) {
  const value = (/** @type {string} */ key) => {
    try {
      return propertyValue(s, key).trim();
    } catch {
      return "";
    }
  };
  const port = Number(value("rcon.port"));
  return {
    on: value("enable-rcon").toLowerCase() === "true",
    // The game leaves its console closed without a password.
    password: value("rcon.password"),
    port: Number.isInteger(port) && port >= 1 && port <= 65535 ? port : null,
  };
}

/** Whether starting this server would ask to turn its console on. @param {Server} s */
function needsConsent(s) {
  const c = consoleSettings(s);
  return settings.remoteConsoleConsent === null && !(c.on && c.password);
}

/**
 * Before a start the user asked for: where the console is off and the user was never asked,
 * asks once, says why, and keeps the answer for every server.
 * @param {Server} s
 */
async function askConsentOnce(s) {
  if (!needsConsent(s)) return;
  const options = {
    type: /** @type {const} */ ("question"),
    title: "Wrenbarrow",
    buttons: ["켜기", "켜지 않기"],
    defaultId: 0,
    cancelId: 1,
    noLink: true,
    message: "서버의 원격 콘솔(RCON)을 켜도 될까요?",
    detail:
      "앱이 작업 관리자나 오류로 끝나도 서버는 계속 실행됩니다. 그 서버를 다음에 앱이 저장하고 안전하게 끄려면 원격 콘솔이 필요합니다. " +
      "켜면 server.properties에서 비어 있는 값(enable-rcon, rcon.port, rcon.password)만 채우고, 직접 적어 둔 값은 바꾸지 않습니다. " +
      "원격 콘솔은 게임과 같은 주소(server-ip)에서 듣고, 앱은 게임 포트만 인터넷에 엽니다. 이 답은 모든 서버에 쓰입니다.",
  };
  const r = await askUser(options);
  changeSettings({ remoteConsoleConsent: r.response === 0 });
}

/**
 * Readies the console for a start and gives its port, or 0 when the server starts without one
 * the app can use. Nothing here keeps a server from starting: a server.properties that cannot be
 * written (read-only, held) only leaves the console as it was.
 * @param {Server} s
 */
function consoleForStart(s) {
  const c = consoleSettings(s);
  if (c.on && c.password) return c.port ?? GAME_DEFAULT_PORT;
  if (settings.remoteConsoleConsent !== true) return 0;
  /** @type {Record<string, string>} */
  const changes = { "enable-rcon": "true" };
  const port = c.port ?? freeConsolePort(s);
  if (c.port === null) changes["rcon.port"] = String(port);
  if (!c.password) changes["rcon.password"] = newRconPassword();
  try {
    setProperties(s, changes);
    return port;
  } catch (err) {
    appendLog(s, `[Wrenbarrow] server.properties에 원격 콘솔(RCON) 설정을 쓰지 못해 원격 콘솔 없이 시작합니다: ${errorText(err)}`);
    return 0;
  }
}

/** A port near the game's that no server in the list uses for its game or its console. @param {Server} s */
function freeConsolePort(s) {
  const game = serverPort(s);
  const taken = portsTaken(s).add(game);
  for (let offset = 10; ; offset++) {
    for (const port of [game + offset, game - offset]) if (port >= 1 && port <= 65535 && !taken.has(port)) return port;
  }
}

/** The user changes the answer on the servers page. @param {unknown} value */
function setRemoteConsoleConsent(value) {
  const on = switchArg(value);
  changeSettings({ remoteConsoleConsent: on });
  return on;
}

/** The remote console as written before the server's start; it listens where the game does. */
/** @param {Server} s @param {number} port */
function rconOf(s, port) {
  const ip = propertyValue(s, "server-ip").trim();
  return { host: ip && ip !== "0.0.0.0" ? ip : "127.0.0.1", port, password: propertyValue(s, "rcon.password"), timeoutMs: limits.rconMs };
}

module.exports = { askConsentOnce, consoleForStart, setRemoteConsoleConsent, rconOf };
