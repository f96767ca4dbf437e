"use strict";

// Owns turning failures and odd values into text for the user and the reports.

/** @param {unknown} value */
function asText(value) {
  try {
    return String(value);
  } catch {
    return require("node:util").inspect(value);
  }
}

/** @param {unknown} err */
function errorText(err) {
  return err instanceof Error ? err.message : asText(err);
}

/** @param {unknown} err */
function describeFsError(err) {
  const e = /** @type {any} */ (err);
  const where = e && e.path ? ` (${e.path})` : "";
  switch (e && e.code) {
    case "ENOSPC":
      return "디스크 공간이 부족합니다" + where;
    case "EACCES":
    case "EPERM":
      return "접근 권한이 없거나 다른 프로그램이 파일을 쓰고 있습니다" + where;
    case "EBUSY":
      return "다른 프로그램이 파일을 쓰고 있습니다" + where;
    case "ENOENT":
      return "파일이나 폴더가 없습니다" + where;
    case "EEXIST":
      return "같은 이름이 이미 있습니다" + where;
    default:
      return (e && e.message) || asText(err);
  }
}

/** A failed connection in plain words rather than its code. @param {unknown} err */
function describeNetError(err) {
  const e = /** @type {any} */ (err);
  const code = (e && e.code) || "";
  if (code === "ENOTFOUND" || code === "EAI_AGAIN") return "사이트를 찾지 못했습니다. 인터넷 연결을 확인하세요";
  if (code === "ENETUNREACH" || code === "EHOSTUNREACH") return "인터넷에 연결되어 있지 않습니다";
  if (code === "ECONNREFUSED") return "사이트가 연결을 받지 않았습니다";
  if (code === "ETIMEDOUT") return "사이트가 응답하지 않습니다";
  if (code === "ECONNRESET" || code === "EPIPE") return "연결이 끊겼습니다";
  if (/CERT|SELF_SIGNED|UNABLE_TO_VERIFY/.test(code)) return "사이트의 보안 인증서를 믿을 수 없습니다";
  return (e && e.message) || asText(err);
}

module.exports = { asText, errorText, describeFsError, describeNetError };
