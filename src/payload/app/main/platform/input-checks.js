"use strict";

// Owns the checks of values the window sends, with the Korean words that explain a refusal.

const os = require("node:os");
const { withParticle } = require("../../shared/particle");

/** @param {unknown} v @returns {v is Record<string, any>} */
function isObject(v) {
  return v !== null && typeof v === "object" && !Array.isArray(v);
}

/** @param {unknown} value @returns {Record<string, any>} */
function objectArg(value) {
  if (!isObject(value)) throw new Error("잘못된 요청입니다.");
  return value;
}

/** @param {unknown} v @param {string} what @param {number} max */
function textArg(v, what, max) {
  const t = typeof v === "string" ? v.trim() : "";
  if (!t) throw new Error(`${withParticle(what, "을/를")} 입력하세요.`);
  if (t.length > max) throw new Error(`${withParticle(what, "은/는")} ${max}자까지 쓸 수 있습니다.`);
  if (/[\u0000-\u001f\u007f]/.test(t)) throw new Error(`${what}에 쓸 수 없는 글자가 있습니다.`);
  return t;
}

/** @param {unknown} v @param {string} what @param {number} min @param {number} max */
function intArg(v, what, min, max) {
  const n = typeof v === "string" && /^\s*\d+\s*$/.test(v) ? Number(v) : v;
  if (typeof n !== "number" || !Number.isInteger(n) || n < min || n > max) {
    throw new Error(`${withParticle(what, "은/는")} ${min}부터 ${max} 사이의 정수여야 합니다.`);
  }
  return n;
}

/** @param {unknown} v */
function gameVersionArg(v) {
  if (typeof v !== "string" || !/^[0-9A-Za-z][0-9A-Za-z.\-_ ]{0,31}$/.test(v)) throw new Error("게임 버전을 골라 주세요.");
  return v;
}

/** @param {unknown} v */
function memoryArg(v) {
  const max = Math.max(1024, Math.floor(os.totalmem() / 1048576) - 1024);
  return intArg(v, "메모리(MB)", 512, Math.min(65536, max));
}

/** @param {string} text */
function safeHttpsUrl(text) {
  try {
    const u = new URL(text);
    return u.protocol === "https:" && !u.username && !u.password && !!u.hostname;
  } catch {
    return false;
  }
}

/** The { on } of a switch the window flips. @param {unknown} v */
function switchArg(v) {
  const on = objectArg(v).on;
  if (typeof on !== "boolean") throw new Error("잘못된 요청입니다.");
  return on;
}

module.exports = { switchArg, isObject, objectArg, textArg, intArg, gameVersionArg, memoryArg, safeHttpsUrl };
