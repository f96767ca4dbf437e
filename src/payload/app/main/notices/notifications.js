"use strict";

// Owns telling the user what happened to a server while they are away: a Windows notification
// (the tray's balloon where one cannot show) and, for the events the user chose, a post to
// their Discord channel.

const { app, Notification } = require("electron");
const { settings, changeSettings } = require("../servers/settings");
const { isObject, objectArg } = require("../platform/input-checks");
const { serverEvents, runtimeOf } = require("../servers/runtimes");
const { notify } = require("../platform/balloons");
const { postNotice, webhookNote } = require("./discord-webhook");
const { webhookHint, keepWebhookAddress } = require("./webhook-address");

/** @typedef {import("../servers/settings").Server} Server */

// The same as the installer's appId: Windows shows a toast only for a known AppUserModelID.
const APP_USER_MODEL_ID = "app.wrenbarrow.desktop";

/** The events the user may be told of, in the window's order. */
const EVENTS = /** @type {const} */ (["started", "stopped", "crashed", "restarted", "hang", "backupFailed", "players"]);
// Joins and leaves come often; they are told only when asked for.
const OFF_UNTIL_CHOSEN = ["players"];
/** @typedef {typeof EVENTS[number]} NoticeKind */

/** Notifications alive until shown or failed; one collected by the garbage collector never shows. @type {Set<Electron.Notification>} */
const showing = new Set();
let quitting = false;

/** @returns {{ windows: Record<string, boolean>, discord: Record<string, boolean> }} */
function choices() {
  const n = isObject(settings.extra.notifications) ? settings.extra.notifications : {};
  const pick = (/** @type {unknown} */ v) => Object.fromEntries(EVENTS.map((e) => [e, isObject(v) && typeof v[e] === "boolean" ? v[e] : !OFF_UNTIL_CHOSEN.includes(e)]));
  return { windows: pick(n.windows), discord: pick(n.discord) };
}

/** @param {string} title @param {string} body */
function showOnWindows(title, body) {
  if (!Notification.isSupported()) {
    notify(title, body);
    return;
  }
  const n = new Notification({ title, body });
  showing.add(n);
  n.on("show", () => showing.delete(n));
  n.on("failed", () => {
    showing.delete(n);
    notify(title, body);
  });
  n.show();
}

/**
 * Tells the user of one event, as they chose.
 * @param {NoticeKind} kind @param {string} title @param {string} body
 */
function tellUser(kind, title, body) {
  if (quitting) return;
  const chosen = choices();
  if (chosen.windows[kind]) showOnWindows(title, body);
  if (chosen.discord[kind] && webhookHint()) postNotice(title, body);
}

function watchForNotices() {
  app.setAppUserModelId(APP_USER_MODEL_ID);
  serverEvents.on("running", (/** @type {Server} */ s) => tellUser("started", `'${s.name}' 서버가 켜졌습니다`, "접속할 수 있습니다."));
  serverEvents.on("ended", (/** @type {Server} */ s, /** @type {{ unrequested: boolean }} */ end) => {
    // An unasked end is told by the crash restart, with what it does about it; a wake that failed, by the sleep.
    const sleep = runtimeOf(s.id).sleep;
    if (sleep === "stopping") tellUser("stopped", `'${s.name}' 서버가 잠들었습니다`, "아무도 접속하지 않아 저장하고 껐습니다. 누가 접속하면 다시 켜집니다.");
    else if (!end.unrequested && !sleep) tellUser("stopped", `'${s.name}' 서버가 꺼졌습니다`, "요청한 대로 저장하고 껐습니다.");
  });
  serverEvents.on("players", (/** @type {Server} */ s, /** @type {{ joined: string[], left: string[] }} */ change) => {
    if (change.joined.length) tellUser("players", `'${s.name}' 서버에 ${change.joined.join(", ")} 님이 들어왔습니다`, "");
    if (change.left.length) tellUser("players", `'${s.name}' 서버에서 ${change.left.join(", ")} 님이 나갔습니다`, "");
  });
}

/** The app is quitting: every server stops, and nobody needs to hear of each. */
function stopNotices() {
  quitting = true;
}

function noticeSettings() {
  return { ...choices(), events: EVENTS, webhook: webhookHint(), note: webhookNote() };
}

/** @param {unknown} value */
function setNoticeSettings(value) {
  const v = objectArg(value);
  const current = choices();
  /** @param {unknown} given @param {Record<string, boolean>} was */
  const merged = (given, was) => Object.fromEntries(EVENTS.map((e) => [e, isObject(given) && typeof given[e] === "boolean" ? given[e] : was[e]]));
  const notifications = isObject(settings.extra.notifications) ? settings.extra.notifications : {};
  changeSettings({ extra: { ...settings.extra, notifications: { ...notifications, windows: merged(v.windows, current.windows), discord: merged(v.discord, current.discord) } } });
  return noticeSettings();
}

/** @param {unknown} value { address }, "" to forget it */
function setWebhook(value) {
  keepWebhookAddress(objectArg(value).address);
  return noticeSettings();
}

/** Sends one message now and says how it went. */
async function testWebhook() {
  if (!webhookHint()) throw new Error("먼저 디스코드 웹후크 주소를 저장하세요.");
  const error = await postNotice("Wrenbarrow 시험 알림", "이 채널로 서버 알림이 옵니다.");
  if (error) throw new Error(`시험 알림을 보내지 못했습니다: ${error}`);
  return noticeSettings();
}

module.exports = { tellUser, watchForNotices, stopNotices, noticeSettings, setNoticeSettings, setWebhook, testWebhook };
