"use strict";

// Owns the Windows firewall rule of a server's port, set through firewall.exe after the user's approval.

const { limits } = require("../platform/limits");
const { unpackedAppFile } = require("../platform/paths");
const { describeFsError } = require("../platform/error-text");
const { runHidden } = require("../platform/hidden-run");
const { serverPort } = require("../servers/properties");
const { resolveJava } = require("../java/java");

/** @typedef {import("../servers/settings").Server} Server @typedef {import("../servers/settings").FirewallRule} FirewallRule */

const FIREWALL_CODES = {
  2: "방화벽 도우미가 Java 경로나 포트를 받아들이지 않았습니다.",
  3: "관리자 승인이 취소되어 방화벽 규칙을 바꾸지 않았습니다.",
  4: "관리자 권한으로 실행한 방화벽 설정이 실패했습니다.",
  5: "관리자 승인을 기다리다 시간이 지났습니다.",
  6: "Windows 방화벽 규칙을 설정하지 못했습니다.",
};

/** @param {"add" | "remove"} mode @param {number} port @param {string} java */
async function runFirewall(mode, port, java) {
  let r;
  try {
    r = await runHidden(unpackedAppFile("firewall.exe"), [mode, String(port), java], limits.firewallMs, "utf8");
  } catch (err) {
    throw new Error(`방화벽 도우미(firewall.exe)를 실행하지 못했습니다: ${describeFsError(err)}`);
  }
  if (r.timedOut) throw new Error(`방화벽 설정이 ${Math.round(limits.firewallMs / 1000)}초 안에 끝나지 않아 멈췄습니다.`);
  if (r.code === 0) return;
  throw new Error(FIREWALL_CODES[/** @type {2 | 3 | 4 | 5 | 6} */ (r.code)] || `방화벽 도우미가 알 수 없는 코드 ${r.code}로 끝났습니다.`);
}

/**
 * The rule this server holds. Entries saved before rules were recorded name none: theirs was
 * made for the port and Java of then, today's being the best guess.
 * @param {Server} s @param {{ port?: number, javaExists?: import("../java/java").Exists }} [known] what the caller already read
 * @returns {FirewallRule | null}
 */
function heldRule(s, known = {}) {
  if (s.firewallRule !== undefined) return s.firewallRule;
  if (!s.firewall) return null;
  try {
    return { port: known.port ?? serverPort(s), java: resolveJava(s, known.javaExists) };
  } catch {
    return null;
  }
}

/** The rule's name as firewall.exe gives it, for the user to find it in Windows' own settings. @param {number} port */
function firewallRuleName(port) {
  return `Wrenbarrow Minecraft TCP ${port}`;
}

module.exports = { runFirewall, heldRule, firewallRuleName };
