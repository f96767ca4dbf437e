"use strict";

// Owns the Discord webhook address the user pastes: only Discord's own https webhook addresses,
// kept sealed with the system's protected storage (safeStorage) and shown only in part. Anyone
// holding the address can post to the channel, so it is never logged or stored in the clear.

const { safeStorage } = require("electron");
const { settings, changeSettings } = require("../servers/settings");
const { isObject } = require("../platform/input-checks");

const DISCORD_HOSTS = ["discord.com", "discordapp.com", "canary.discord.com", "ptb.discord.com"];
const WEBHOOK_PATH = /^\/api(?:\/v\d{1,2})?\/webhooks\/(\d{15,25})\/([A-Za-z0-9_-]{40,100})$/;

/** @returns {Record<string, any>} */
function stored() {
  const n = settings.extra.notifications;
  return isObject(n) ? n : {};
}

/**
 * The address as it will be posted to, or an error in plain words. Anything but a webhook of
 * Discord's own hosts is refused: the app would otherwise send its notices wherever a pasted
 * text points.
 * @param {unknown} text
 */
function checkWebhookAddress(text) {
  const refused = new Error("디스코드 웹후크 주소(https://discord.com/api/webhooks/...)만 쓸 수 있습니다.");
  if (typeof text !== "string") throw refused;
  let u;
  try {
    u = new URL(text.trim());
  } catch {
    throw refused;
  }
  if (u.protocol !== "https:" || u.username || u.password || (u.port && u.port !== "443") || !DISCORD_HOSTS.includes(u.hostname) || u.search || u.hash) throw refused;
  if (!WEBHOOK_PATH.test(u.pathname)) throw refused;
  return `https://${u.hostname}${u.pathname}`;
}

/** The kept address for the window: its host and the end of its id, never the token. */
function webhookHint() {
  const address = webhookAddress();
  if (!address) return "";
  const u = new URL(address);
  const id = /** @type {RegExpExecArray} */ (WEBHOOK_PATH.exec(u.pathname))[1];
  return `${u.hostname}/api/webhooks/…${id.slice(-4)}/(숨김)`;
}

/** The address in the clear, for sending only; "" when none is kept or it cannot be opened here. */
function webhookAddress() {
  const sealed = stored().webhook;
  if (typeof sealed !== "string" || !sealed) return "";
  try {
    return checkWebhookAddress(safeStorage.decryptString(Buffer.from(sealed, "base64")));
  } catch {
    // Sealed for another Windows user or PC: it has to be pasted again.
    return "";
  }
}

/** @param {unknown} text an address to keep, or "" to forget the kept one */
function keepWebhookAddress(text) {
  const notifications = stored();
  if (text === "") {
    changeSettings({ extra: { ...settings.extra, notifications: { ...notifications, webhook: "" } } });
    return;
  }
  const address = checkWebhookAddress(text);
  if (!safeStorage.isEncryptionAvailable()) {
    throw new Error("이 PC에서는 주소를 암호화해 둘 수 없어 저장하지 않았습니다. 웹후크 주소는 누구든 그 채널에 글을 올릴 수 있는 비밀이라 암호화 없이 저장하지 않습니다.");
  }
  changeSettings({ extra: { ...settings.extra, notifications: { ...notifications, webhook: safeStorage.encryptString(address).toString("base64") } } });
}

module.exports = { checkWebhookAddress, webhookHint, webhookAddress, keepWebhookAddress };
