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

module.exports = { asText, errorText, describeFsError };
