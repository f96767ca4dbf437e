"use strict";

// Owns the window's edits of a server's entry: its name, memory, Java and options, and taking it off
// the list with what the app kept for it (its firewall rule, restarts, schedule, DNS token).

const { textArg, memoryArg, intArg } = require("../platform/input-checks");
const { changeServer, dropServer } = require("../servers/settings");
const { javaChoice } = require("../java/java-choice");
const { isRunning, existingRuntime, forgetRuntime } = require("../servers/runtimes");
const { forgetDomainToken } = require("../network/domain-tokens");
const { heldRule, firewallRuleName, dropFirewallRule } = require("../network/firewall");
const { portView, forgetPortState } = require("../network/port-state");
const { publicServer } = require("./window-state");
const { forgetCrashes, cancelRestart } = require("../servers/crash-restart");
const { workOn } = require("../servers/server-work");
const { forgetSchedule } = require("../worlds/backup-schedule");
const { forgetHistory } = require("../care/server-history");
const { forgetServerSchedule } = require("../care/server-schedule");
const { HANG_MINUTES } = require("../care/hang-watchdog");
const { SLEEP_MINUTES } = require("../sleep/server-sleep");

/** @typedef {import("../servers/settings").Server} Server */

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
  changeServer(s, changes);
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
  if (isRunning(s)) throw new Error("실행 중인 서버는 목록에서 뺄 수 없습니다. 먼저 서버를 중지하세요.");
  if (existingRuntime(s.id)?.sleep) throw new Error("잠자는 서버는 목록에서 뺄 수 없습니다. 먼저 '중지'로 잠자기를 끝내세요.");
  // A restore or version change under way would go on writing for a server no longer listed.
  const refuseWhileBusy = () => {
    const work = workOn(s);
    if (work) throw new Error(`${work} 작업 중인 서버는 목록에서 뺄 수 없습니다. 작업이 끝난 뒤 다시 시도하세요.`);
  };
  refuseWhileBusy();
  const rule = heldRule(s);
  if (v.keepFirewallRule !== true && rule && !(await dropFirewallRule(s))) {
    return { removed: false, firewallError: portView(s.id).firewall, ruleName: firewallRuleName(rule.port) };
  }
  // The administrator's approval takes a while.
  refuseWhileBusy();
  dropServer(s);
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
