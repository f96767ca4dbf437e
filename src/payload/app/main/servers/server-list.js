"use strict";

// Owns changes to a server's entry in the list: its name, memory and Java, and taking it off the list.

const { textArg, memoryArg, intArg } = require("../platform/input-checks");
const { settings, saveSettings } = require("./settings");
const { javaChoice } = require("../java/java-choice");
const { isRunning, runtimeOf, forgetRuntime } = require("./runtimes");
const { forgetDomainToken } = require("../network/domain-tokens");
const { heldRule, firewallRuleName, dropFirewallRule } = require("../network/firewall");
const { portView, forgetPortState } = require("../network/port-state");
const { publicServer } = require("../app/window-state");
const { forgetCrashes, cancelRestart } = require("./crash-restart");
const { forgetSchedule } = require("../worlds/backup-schedule");
const { forgetHistory } = require("../care/server-history");
const { forgetServerSchedule } = require("../care/server-schedule");
const { HANG_MINUTES } = require("../care/hang-watchdog");
const { SLEEP_MINUTES } = require("../sleep/server-sleep");

/** @typedef {import("./settings").Server} Server */

/** @param {Server} s @param {Record<string, any>} v */
function updateServer(s, v) {
  const changes = {};
  if (v.name !== undefined) Object.assign(changes, { name: textArg(v.name, "서버 이름", 40) });
  if (v.memoryMb !== undefined) Object.assign(changes, { memoryMb: memoryArg(v.memoryMb) });
  if (v.javaPath !== undefined) Object.assign(changes, { javaPath: javaChoice(s, v.javaPath) });
  if (v.hangMinutes !== undefined) Object.assign(changes, { hangMinutes: intArg(v.hangMinutes, "응답 없음으로 볼 시간(분)", ...HANG_MINUTES) });
  if (v.sleepAfterMin !== undefined) Object.assign(changes, { sleepAfterMin: intArg(v.sleepAfterMin, "서버를 재우기까지의 시간(분)", ...SLEEP_MINUTES) });
  for (const key of ["crashRestart", "autoStart"]) {
    if (v[key] === undefined) continue;
    if (typeof v[key] !== "boolean") throw new Error("잘못된 요청입니다.");
    Object.assign(changes, { [key]: v[key] });
  }
  Object.assign(s, changes);
  saveSettings();
  // Unticked during the pause: the restart and its countdown go at once.
  if (v.crashRestart === false) cancelRestart(s);
  return publicServer(s);
}

/**
 * The folder stays on disk; only the app forgets the server, after its firewall rule is gone.
 * A rule firewall.exe cannot remove (deleted by hand, or never made by an earlier version)
 * would keep the server on the list for good, so the user may choose to leave it.
 * @param {Server} s @param {Record<string, any>} v
 */
async function removeServer(s, v) {
  if (isRunning(s) || runtimeOf(s.id).sleep) throw new Error("실행 중이거나 잠자는 서버는 목록에서 뺄 수 없습니다. 먼저 서버를 중지하세요.");
  // A restore or version change under way would go on writing for a server no longer listed.
  const refuseWhileBusy = () => {
    const busy = runtimeOf(s.id).busy;
    if (busy) throw new Error(`${busy} 작업 중인 서버는 목록에서 뺄 수 없습니다. 작업이 끝난 뒤 다시 시도하세요.`);
  };
  refuseWhileBusy();
  const rule = heldRule(s);
  if (v.keepFirewallRule !== true && rule && !(await dropFirewallRule(s))) {
    return { removed: false, firewallError: portView(s.id).firewall, ruleName: firewallRuleName(rule.port) };
  }
  // The administrator's approval takes a while.
  refuseWhileBusy();
  settings.servers = settings.servers.filter((x) => x !== s);
  if (settings.selectedId === s.id) settings.selectedId = settings.servers[0]?.id ?? null;
  saveSettings();
  forgetRuntime(s.id);
  forgetPortState(s.id);
  forgetDomainToken(s.id);
  forgetCrashes(s);
  forgetSchedule(s);
  forgetHistory(s.id);
  forgetServerSchedule(s);
  return { removed: true, folder: s.folder };
}

module.exports = { updateServer, removeServer };
