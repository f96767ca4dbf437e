"use strict";

// Owns what the user set for a server's scheduled restarts and console commands: the defaults,
// the checks on what the window sends, and the form kept with the server in settings.json.

const { isObject, objectArg, textArg, intArg } = require("../platform/input-checks");
const { minutesOfDay } = require("./schedule-times");

/**
 * @typedef {import("../servers/settings").Server} Server
 * @typedef {{ mode: "off" | "daily" | "every", at: string, everyHours: number, skipWhenPlayers: boolean, warnings: string[] }} RestartPlan
 *   warnings: the in-game texts, in the order of WARNING_MINUTES
 * @typedef {{ command: string, mode: "daily" | "every", at: string, everyMinutes: number }} CommandPlan
 * @typedef {{ restart: RestartPlan, commands: CommandPlan[] }} SchedulePlan
 */

/** Minutes before a scheduled restart at which players are told. */
const WARNING_MINUTES = [10, 5, 1];
const DEFAULT_WARNINGS = ["서버가 10분 뒤 다시 시작됩니다.", "서버가 5분 뒤 다시 시작됩니다.", "서버가 1분 뒤 다시 시작됩니다. 잠시 뒤 다시 접속해 주세요."];
const MAX_COMMANDS = 10;
const EVERY_HOURS = /** @type {const} */ ([1, 168]);
const EVERY_MINUTES = /** @type {const} */ ([1, 1440]);
const MODES = ["off", "daily", "every"];
const COMMAND_MODES = ["daily", "every"];

/** @type {RestartPlan} */
const NO_RESTART = { mode: "off", at: "04:00", everyHours: 24, skipWhenPlayers: false, warnings: DEFAULT_WARNINGS };

/** @param {unknown} v @param {readonly [number, number]} range @param {number} fallback */
const whole = (v, range, fallback) => (Number.isInteger(v) && /** @type {number} */ (v) >= range[0] && /** @type {number} */ (v) <= range[1] ? /** @type {number} */ (v) : fallback);
/** @param {unknown} v */
const clockTime = (v, fallback = NO_RESTART.at) => (minutesOfDay(v) === null ? fallback : /** @type {string} */ (v));
/** @param {unknown} v */
const oneLine = (v) => typeof v === "string" && v.trim() !== "" && !/[\u0000-\u001f\u007f]/.test(v);

/** What settings.json holds, whatever an earlier or damaged entry left there. @param {Server} s @returns {SchedulePlan} */
function planOf(s) {
  const raw = isObject(s.careSchedule) ? s.careSchedule : {};
  const r = isObject(raw.restart) ? raw.restart : {};
  const warnings = Array.isArray(r.warnings) ? r.warnings : [];
  return {
    restart: {
      mode: MODES.includes(r.mode) ? r.mode : "off",
      at: clockTime(r.at),
      everyHours: whole(r.everyHours, EVERY_HOURS, NO_RESTART.everyHours),
      skipWhenPlayers: r.skipWhenPlayers === true,
      warnings: WARNING_MINUTES.map((_, i) => (oneLine(warnings[i]) ? warnings[i].trim() : DEFAULT_WARNINGS[i])),
    },
    commands: (Array.isArray(raw.commands) ? raw.commands : [])
      .filter((c) => isObject(c) && oneLine(c.command) && COMMAND_MODES.includes(c.mode))
      .slice(0, MAX_COMMANDS)
      .map((c) => ({ command: c.command.trim(), mode: c.mode, at: clockTime(c.at), everyMinutes: whole(c.everyMinutes, EVERY_MINUTES, 60) })),
  };
}

/** @param {unknown} v @param {string} what */
function clockArg(v, what) {
  if (minutesOfDay(v) === null) throw new Error(`${what}은 00:00부터 23:59 사이의 시각이어야 합니다.`);
  return /** @type {string} */ (v);
}

/** The plan the window sends, checked. @param {unknown} value @returns {SchedulePlan} */
function planFromInput(value) {
  const v = objectArg(value);
  const r = objectArg(v.restart);
  if (!MODES.includes(r.mode) || typeof r.skipWhenPlayers !== "boolean" || !Array.isArray(r.warnings) || r.warnings.length !== WARNING_MINUTES.length) {
    throw new Error("잘못된 요청입니다.");
  }
  if (!Array.isArray(v.commands)) throw new Error("잘못된 요청입니다.");
  if (v.commands.length > MAX_COMMANDS) throw new Error(`예약 명령은 ${MAX_COMMANDS}개까지 둘 수 있습니다.`);
  return {
    restart: {
      mode: r.mode,
      at: clockArg(r.at, "재시작 시각"),
      everyHours: intArg(r.everyHours, "재시작 간격(시간)", ...EVERY_HOURS),
      skipWhenPlayers: r.skipWhenPlayers,
      warnings: r.warnings.map((/** @type {unknown} */ w, /** @type {number} */ i) => textArg(w, `${WARNING_MINUTES[i]}분 전 알림`, 100)),
    },
    commands: v.commands.map((/** @type {unknown} */ raw) => {
      const c = objectArg(raw);
      if (!COMMAND_MODES.includes(c.mode)) throw new Error("잘못된 요청입니다.");
      const command = textArg(c.command, "예약 명령", 200).replace(/^\//, "");
      // Stopping this way would look like an end the user asked for, with nobody to start it again.
      if (/^(stop|end|restart)\b/i.test(command)) throw new Error("서버를 끄는 명령은 예약할 수 없습니다. 예약 재시작을 쓰세요.");
      return c.mode === "daily"
        ? { command, mode: c.mode, at: clockArg(c.at, "명령 시각"), everyMinutes: 60 }
        : { command, mode: c.mode, at: NO_RESTART.at, everyMinutes: intArg(c.everyMinutes, "명령 간격(분)", ...EVERY_MINUTES) };
    }),
  };
}

module.exports = { WARNING_MINUTES, planOf, planFromInput };
