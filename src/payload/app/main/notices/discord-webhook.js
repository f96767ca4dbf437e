"use strict";

// Owns posting notices to the user's Discord channel: one at a time from a bounded queue, no
// faster than Discord allows (a 429's retry_after is waited out), and a notice dropped with a
// note after a few failures. The address goes into the request and nowhere else.

const https = require("node:https");
const { limits } = require("../platform/limits");
const { VERSION } = require("../platform/version");
const { webhookAddress } = require("./webhook-address");

/** @typedef {{ content: string, failures: number, limited: number, done: (error: string) => void }} Post */

const MAX_QUEUED = 50;
const MAX_FAILURES = 4;
// Discord's answer to too many posts is a wait; a channel that answers only that is given up on too.
const MAX_RATE_LIMITS = 10;
const MAX_WAIT_MS = 15 * 60 * 1000;
// Discord refuses longer messages.
const MAX_CONTENT = 2000;

/** @type {Post[]} */
const queue = [];
let sending = false;
/** What went wrong last, for the window. */
let lastNote = "";

/** @param {number} ms */
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * One POST; the outcome, never the address, in the result.
 * @param {string} address @param {string} content
 * @returns {Promise<{ status: number, retryAfterMs: number, error: string }>}
 */
function post(address, content) {
  const body = JSON.stringify({ username: "Wrenbarrow", content, allowed_mentions: { parse: [] } });
  return new Promise((resolve) => {
    const req = https.request(address, {
      method: "POST",
      headers: { "content-type": "application/json", "content-length": Buffer.byteLength(body), "user-agent": `Wrenbarrow/${VERSION}` },
      timeout: limits.webhookTimeoutMs,
    });
    req.on("response", (res) => {
      let text = "";
      res.setEncoding("utf8");
      res.on("data", (chunk) => {
        if (text.length < 4096) text += chunk;
      });
      res.on("end", () => resolve({ status: res.statusCode ?? 0, retryAfterMs: res.statusCode === 429 ? retryAfterMs(text, res.headers["retry-after"]) : 0, error: "" }));
      res.on("error", () => resolve({ status: 0, retryAfterMs: 0, error: "응답이 도중에 끊겼습니다" }));
    });
    req.on("timeout", () => req.destroy(Object.assign(new Error("timeout"), { code: "ETIMEDOUT" })));
    // Only the error's code: a message could carry the address.
    req.on("error", (err) => resolve({ status: 0, retryAfterMs: 0, error: `연결하지 못했습니다(${/** @type {any} */ (err).code || "오류"})` }));
    req.end(body);
  });
}

/** Seconds in the JSON answer's retry_after, else in the Retry-After header. @param {string} text @param {string | string[] | undefined} header */
function retryAfterMs(text, header) {
  let seconds = NaN;
  try {
    seconds = Number(JSON.parse(text).retry_after);
  } catch {}
  if (!Number.isFinite(seconds)) seconds = Number(header);
  return Number.isFinite(seconds) && seconds >= 0 ? Math.min(MAX_WAIT_MS, Math.ceil(seconds * 1000)) : limits.webhookRetryMs;
}

/** @param {Post} p @param {string} why */
function drop(p, why) {
  queue.splice(queue.indexOf(p), 1);
  lastNote = `${new Date().toLocaleString("ko-KR")} 디스코드로 알림을 보내지 못해 버렸습니다: ${why}`;
  p.done(why);
}

async function pump() {
  if (sending) return;
  sending = true;
  try {
    while (queue.length) {
      const p = queue[0];
      const address = webhookAddress();
      if (!address) {
        drop(p, "웹후크 주소가 없습니다");
        continue;
      }
      const r = await post(address, p.content);
      if (r.status >= 200 && r.status < 300) {
        queue.shift();
        p.done("");
        await pause(limits.webhookGapMs);
      } else if (r.status === 429) {
        if (++p.limited > MAX_RATE_LIMITS) drop(p, "디스코드가 계속 잠시 기다리라고 합니다");
        else await pause(r.retryAfterMs);
      } else if (r.status >= 400 && r.status < 500) {
        // Deleted or refused: the same post would be refused again.
        drop(p, `디스코드가 받지 않았습니다(HTTP ${r.status}). 웹후크 주소를 확인하세요`);
      } else if (++p.failures >= MAX_FAILURES) {
        drop(p, `${MAX_FAILURES}번 시도했지만 ${r.error || `HTTP ${r.status}`}`);
      } else {
        await pause(limits.webhookRetryMs * 2 ** (p.failures - 1));
      }
    }
  } finally {
    sending = false;
  }
}

/**
 * Queues a notice; the promise tells once it was delivered ("") or dropped (why).
 * @param {string} title @param {string} body @returns {Promise<string>}
 */
function postNotice(title, body) {
  return new Promise((resolve) => {
    // The oldest waiting one goes; the one on its way cannot be taken back.
    if (queue.length >= MAX_QUEUED) drop(queue[sending ? 1 : 0], "보낼 알림이 너무 많이 쌓였습니다");
    queue.push({ content: `**${title}**\n${body}`.slice(0, MAX_CONTENT), failures: 0, limited: 0, done: resolve });
    pump();
  });
}

function webhookNote() {
  return lastNote;
}

module.exports = { postNotice, webhookNote };
