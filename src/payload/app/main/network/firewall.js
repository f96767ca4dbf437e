"use strict";

// Owns the Windows firewall rule of a server's port: set through firewall.exe after the user's
// approval, once for a port and Java, and removed with what it was made for.

const { limits } = require("../platform/limits");
const { unpackedAppFile } = require("../platform/paths");
const { describeFsError, errorText } = require("../platform/error-text");
const { runHidden } = require("../platform/hidden-run");
const { serverPort } = require("../servers/properties");
const { resolveJava } = require("../java/java");
const { changeServer } = require("../servers/settings");
const { network } = require("./address-modules");
const { portView, showFirewall } = require("./port-state");
const { withParticle } = require("../../shared/particle");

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
  if (r.timedOut) throw new Error(`방화벽 설정이 ${Math.round(limits.firewallMs / 1000)}초 안에 끝나지 않아 그만두었습니다.`);
  if (r.code === 0) return;
  throw new Error(FIREWALL_CODES[/** @type {2 | 3 | 4 | 5 | 6} */ (r.code)] || `방화벽 도우미가 알 수 없는 ${withParticle(`코드 ${r.code}`, "으로/로")} 끝났습니다.`);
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

const FIREWALL = "Windows 방화벽";
const PUBLIC_PROFILE_NOTE = "지금 연결된 네트워크가 '공용'으로 되어 있습니다. 허용 규칙은 '개인' 네트워크에서만 적용되니, 친구가 들어오려면 Windows 설정에서 이 네트워크를 '개인'으로 바꾸세요.";

/** @typedef {(name: string, ok: boolean, message?: string) => void} Note */

/**
 * The rule follows the user's choice: made when ticked, removed when unticked. A rule already made
 * for this port and Java is not made again: each run asks for the administrator's approval and
 * adds one more rule of the same name. `mayAsk` is false when nobody asked for this opening (a
 * start by the app): a rule that needs changing then waits for the user.
 * @param {Server} s @param {boolean} wanted @param {number} port @param {string | null} adapter the default route's address
 * @param {Note} note @param {{ mayAsk: boolean }} how
 */
async function followFirewallChoice(s, wanted, port, adapter, note, { mayAsk }) {
  // Taken before the choice changes: an unrecorded rule is guessed only for a choice made earlier.
  const held = heldRule(s);
  if (s.firewall !== wanted) changeServer(s, { firewall: wanted });
  if (!wanted) {
    if (mayAsk) await dropFirewallRule(s, note);
    return;
  }
  let java;
  try {
    java = resolveJava(s);
  } catch (err) {
    firewallFailed(s, err, note);
    return;
  }
  if (!held || held.port !== port || held.java !== java) {
    if (!mayAsk) {
      firewallFailed(s, new Error("방화벽 허용 규칙이 지금의 포트나 Java와 맞지 않습니다. 관리자 승인이 필요하니 '포트 열기'를 다시 눌러 주세요."), note);
      return;
    }
    // A rule made for another port or Java would stay open beside the new one.
    if (held && !(await dropFirewallRule(s, note))) return;
    try {
      await runFirewall("add", port, java);
    } catch (err) {
      firewallFailed(s, err, note);
      return;
    }
    changeServer(s, { firewallRule: { port, java } });
  }
  const category = adapter ? await network.networkCategory(adapter) : "";
  showFirewall(s.id, category === "Public" ? `허용 규칙이 있습니다. ${PUBLIC_PROFILE_NOTE}` : "허용 규칙이 있습니다.");
  note(FIREWALL, true, portView(s.id).firewall);
}

/** @param {Server} s @param {unknown} err @param {Note} [note] */
function firewallFailed(s, err, note) {
  showFirewall(s.id, errorText(err));
  if (note) note(FIREWALL, false, errorText(err));
}

/**
 * Removes the rule the server holds, with the port and Java it was made for; the record
 * goes only once firewall.exe has removed it.
 * @param {Server} s @param {Note} [note] @returns {Promise<boolean>} whether no rule is left
 */
async function dropFirewallRule(s, note) {
  const held = heldRule(s);
  if (!held) return true;
  try {
    await runFirewall("remove", held.port, held.java);
  } catch (err) {
    firewallFailed(s, err, note);
    return false;
  }
  changeServer(s, { firewallRule: null });
  showFirewall(s.id, "허용 규칙을 지웠습니다.");
  if (note) note(FIREWALL, true, portView(s.id).firewall);
  return true;
}

/** The user unticked the firewall option: the rule goes, after the administrator's approval. @param {Server} s */
async function untickFirewall(s) {
  if (!(await dropFirewallRule(s))) throw new Error(portView(s.id).firewall);
  if (s.firewall) changeServer(s, { firewall: false });
}

module.exports = { runFirewall, heldRule, firewallRuleName, followFirewallChoice, dropFirewallRule, untickFirewall };
