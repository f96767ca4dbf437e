"use strict";

// Owns the Windows UPnP helper: upnp-helper.js run by the script host, and its answers.

const { limits } = require("../platform/limits");
const { unpackedAppFile } = require("../platform/paths");
const { network } = require("./address-modules");
const { describeFsError } = require("../platform/error-text");
const { runHidden } = require("../platform/hidden-run");

const HELPER_CODES = /** @type {Record<string, string>} */ ({
  args: "Windows UPnP 도우미에 잘못된 값이 전달되었습니다.",
  failed: "공유기가 포트 설정을 받아들이지 않았습니다.",
  nocom: "Windows UPnP 기능을 쓸 수 없습니다.",
  nonat: "공유기가 UPnP에 답하지 않습니다.",
  taken: "다른 프로그램이 이 포트를 이미 쓰고 있습니다.",
  notours: "다른 프로그램이 만든 포트 설정이라 건드리지 않았습니다.",
});

/** @param {"probe" | "add" | "remove"} mode @param {number} port @param {string} ownerTag @param {string} localIPv4 */
async function runUpnpHelper(mode, port, ownerTag, localIPv4) {
  let r;
  try {
    const args = ["//Nologo", "//U", "//E:JScript", unpackedAppFile("upnp-helper.js"), mode, String(port), ownerTag, localIPv4];
    r = await runHidden(network.systemProgram("cscript.exe"), args, limits.helperMs, "utf16le");
  } catch (err) {
    throw new Error(`Windows UPnP 도우미를 실행하지 못했습니다: ${describeFsError(err)}`);
  }
  if (r.timedOut) throw new Error("Windows UPnP 도우미가 답하지 않습니다.");
  if (r.code !== 0 || r.stderr) {
    const code = r.stderr.split(/\s+/)[0] || String(r.code);
    // The helper's code goes with the text: what follows a failure depends on it.
    throw Object.assign(new Error(HELPER_CODES[code.toLowerCase()] || `Windows UPnP 도우미가 실패했습니다(${code}).`), { code: code.toLowerCase() });
  }
  return r.stdout;
}

module.exports = { runUpnpHelper };
