"use strict";

// Owns the game's own lists of operators, the whitelist and bans: read from its files, changed
// through its console while it runs, and while it is stopped by rewriting those files whole.

const fs = require("node:fs");
const crypto = require("node:crypto");
const path = require("node:path");
const { getJson } = require("../platform/https-fetch");
const { errorText } = require("../platform/error-text");
const { writeAtomic } = require("../platform/atomic-write");
const { playerNameArg } = require("./player-roster");
const { propertyValue, setProperties } = require("./properties");
const { isRunning, runtimeOf } = require("./runtimes");
const { sendCommand } = require("./server-process");
const { workOn } = require("./server-work");
const { withParticle } = require("../../shared/particle");

/** @typedef {import("./settings").Server} Server */
/** @typedef {{ uuid: string, name: string, [key: string]: unknown }} ListEntry */

const FILES = { ops: "ops.json", whitelist: "whitelist.json", bans: "banned-players.json" };
const PROFILE_API = "https://api.mojang.com/users/profiles/minecraft/";

/**
 * Each action: the list it changes, whether it adds, and its console command.
 * @type {Record<string, { list: keyof typeof FILES, adds: boolean, command: string }>}
 */
const LIST_ACTIONS = {
  op: { list: "ops", adds: true, command: "op" },
  deop: { list: "ops", adds: false, command: "deop" },
  ban: { list: "bans", adds: true, command: "ban" },
  pardon: { list: "bans", adds: false, command: "pardon" },
  whitelistAdd: { list: "whitelist", adds: true, command: "whitelist add" },
  whitelistRemove: { list: "whitelist", adds: false, command: "whitelist remove" },
};

/** @param {Server} s @param {keyof typeof FILES} list @returns {ListEntry[]} */
function readList(s, list) {
  let text;
  try {
    text = fs.readFileSync(path.join(s.folder, FILES[list]), "utf8");
  } catch (err) {
    if (/** @type {any} */ (err).code === "ENOENT") return [];
    throw new Error(`${withParticle(FILES[list], "을/를")} 읽지 못했습니다: ${errorText(err)}`);
  }
  let parsed;
  try {
    parsed = JSON.parse(text.replace(/^\uFEFF/, "") || "[]");
  } catch {
    throw new Error(`${FILES[list]}의 내용이 올바른 JSON이 아닙니다. '파일'에서 고치거나 지운 뒤 다시 시도하세요.`);
  }
  return Array.isArray(parsed) ? parsed.filter((e) => e && typeof e.name === "string") : [];
}

/** The lists as the window shows them. @param {Server} s */
function playerLists(s) {
  const names = (/** @type {keyof typeof FILES} */ list) => readList(s, list).map((e) => e.name).sort((a, b) => a.localeCompare(b));
  let whitelistOn = false;
  try {
    whitelistOn = propertyValue(s, "white-list").trim() === "true";
  } catch {}
  return { running: isRunning(s), ops: names("ops"), whitelist: names("whitelist"), bans: names("bans"), whitelistOn };
}

/** The account's id as the game writes it, with dashes. @param {string} hex */
function dashed(hex) {
  return hex.replace(/^(.{8})(.{4})(.{4})(.{4})(.{12})$/, "$1-$2-$3-$4-$5");
}

/** What the game derives for a player when it does not check accounts (online-mode=false). @param {string} name */
function offlineUuid(name) {
  const b = crypto.createHash("md5").update(`OfflinePlayer:${name}`, "utf8").digest();
  b[6] = (b[6] & 0x0f) | 0x30;
  b[8] = (b[8] & 0x3f) | 0x80;
  return dashed(b.toString("hex"));
}

/**
 * The game keeps only entries with the account's id; with account checks on it is the official one.
 * @param {Server} s @param {string} name @returns {Promise<{ uuid: string, name: string }>}
 */
async function profileOf(s, name) {
  if (propertyValue(s, "online-mode").trim() === "false") return { uuid: offlineUuid(name), name };
  let answer;
  try {
    answer = await getJson(PROFILE_API + encodeURIComponent(name));
  } catch (err) {
    if (/HTTP (404|204)/.test(errorText(err))) throw new Error(`'${name}' 닉네임의 마인크래프트 계정이 없습니다. 닉네임을 확인하세요.`);
    throw new Error(`마인크래프트 계정을 확인하지 못했습니다: ${errorText(err)}`);
  }
  if (!answer || typeof answer.id !== "string" || !/^[0-9a-f]{32}$/i.test(answer.id) || typeof answer.name !== "string") {
    throw new Error(`'${name}' 닉네임의 마인크래프트 계정이 없습니다. 닉네임을 확인하세요.`);
  }
  return { uuid: dashed(answer.id.toLowerCase()), name: answer.name };
}

/** The game's own form of the time ("2025-01-31 12:00:00 +0900"). @param {Date} d */
function gameTime(d) {
  const p = (/** @type {number} */ n) => String(Math.abs(n)).padStart(2, "0");
  const off = -d.getTimezoneOffset();
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())} ${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())} ${off < 0 ? "-" : "+"}${p(Math.trunc(off / 60))}${p(off % 60)}`;
}

/** @param {keyof typeof FILES} list @param {{ uuid: string, name: string }} profile @returns {ListEntry} */
function newEntry(list, profile) {
  if (list === "ops") return { ...profile, level: 4, bypassesPlayerLimit: false };
  if (list === "bans") return { ...profile, created: gameTime(new Date()), source: "Wrenbarrow", expires: "forever", reason: "Banned by an operator." };
  return { ...profile };
}

/** The server must stay stopped for the whole change: the game rewrites its files as it starts and stops. @param {Server} s */
function refuseUnlessStopped(s) {
  const rt = runtimeOf(s.id);
  if (rt.outside) throw new Error("이 서버는 앱 밖에서 아직 실행 중이라 목록을 바꿀 수 없습니다. 먼저 서버를 중지하세요.");
  if (rt.proc) throw new Error("목록을 바꾸는 사이에 서버가 켜져 파일은 고치지 않았습니다. 다시 시도하면 서버 콘솔로 바꿉니다.");
  const work = workOn(s);
  if (work) throw new Error(`지금은 ${work} 중이라 목록을 바꿀 수 없습니다.`);
}

/**
 * Changes one list: through the console while the server runs, in its file while it is stopped.
 * @param {Server} s @param {unknown} action @param {unknown} player
 */
async function changeList(s, action, player) {
  if (typeof action !== "string" || !Object.prototype.hasOwnProperty.call(LIST_ACTIONS, action)) throw new Error("알 수 없는 플레이어 명령입니다.");
  const name = playerNameArg(player);
  const { list, adds, command } = LIST_ACTIONS[action];
  if (runtimeOf(s.id).proc) return sendCommand(s, `${command} ${name}`);
  refuseUnlessStopped(s);
  const same = (/** @type {ListEntry} */ e) => e.name.toLowerCase() === name.toLowerCase();
  if (!adds) {
    const entries = readList(s, list);
    if (!entries.some(same)) return true;
    refuseUnlessStopped(s);
    writeAtomic(path.join(s.folder, FILES[list]), JSON.stringify(entries.filter((e) => !same(e)), null, 2));
    return true;
  }
  if (readList(s, list).some(same)) return true;
  const profile = await profileOf(s, name);
  // The account look-up took a while: the server may have been started meanwhile.
  refuseUnlessStopped(s);
  const entries = readList(s, list).filter((e) => !same(e) && e.uuid !== profile.uuid);
  writeAtomic(path.join(s.folder, FILES[list]), JSON.stringify([...entries, newEntry(list, profile)], null, 2));
  return true;
}

/** @param {Server} s @param {unknown} on */
function setWhitelist(s, on) {
  if (typeof on !== "boolean") throw new Error("잘못된 요청입니다.");
  if (runtimeOf(s.id).proc) return sendCommand(s, on ? "whitelist on" : "whitelist off");
  refuseUnlessStopped(s);
  setProperties(s, { "white-list": String(on) });
  return true;
}

module.exports = { playerLists, changeList, setWhitelist, offlineUuid };
