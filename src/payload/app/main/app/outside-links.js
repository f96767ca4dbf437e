"use strict";

// Owns opening web addresses in the user's browser: secure addresses only.

const { shell } = require("electron");
const { objectArg, safeHttpsUrl } = require("../platform/input-checks");

/** For links the page follows: anything but a secure address is dropped without a word. @param {string} url */
function followLink(url) {
  if (safeHttpsUrl(url)) shell.openExternal(url).catch(() => {});
}

/** @param {unknown} value */
async function openExternal(value) {
  const url = objectArg(value).url;
  if (typeof url !== "string" || !safeHttpsUrl(url)) throw new Error("https:// 로 시작하는 안전한 주소만 열 수 있습니다.");
  await shell.openExternal(url);
  return true;
}

module.exports = { followLink, openExternal };
