// Owns starting and stopping a server from the window, with the end-user agreement asked for first.

import { bridge, messageOf } from "./bridge.js";
import { confirmBox, chooseBox, clearBanners, showError } from "./banners.js";
import { state, page } from "./store.js";
import { run, refreshNow } from "./refresh.js";
import { showPage } from "./navigation.js";

/** @param {any} s @param {HTMLButtonElement} button */
export async function startServer(s, button) {
  if (!s.eulaAccepted) {
    const ok = await confirmBox(
      "EULA 동의",
      "마인크래프트 서버를 실행하려면 Mojang의 최종 사용자 사용권 계약(EULA)에 동의해야 합니다.",
      "동의하고 시작",
      false,
      { text: `계약 전문 읽기 (${state.eulaUrl})`, url: state.eulaUrl },
    );
    if (!ok) return;
  }
  const r = await attempt(button, s, async () => {
    if (!s.eulaAccepted) await bridge.call("acceptEula", { id: s.id });
    if (state.selectedId !== s.id) await bridge.call("select", { id: s.id });
    return bridge.call("start", { id: s.id });
  });
  if (r && r.portHeldBy) await settlePortClash(s, r, button);
  else if (r && page === "servers") showPage("console");
}

/**
 * Runs a start with its button held down. A failure the server keeps shows on each of its pages
 * already, with what to do about it; any other shows in the banner.
 * @param {HTMLButtonElement} button @param {any} s @param {() => Promise<any>} work
 */
async function attempt(button, s, work) {
  button.disabled = true;
  clearBanners();
  try {
    return await work();
  } catch (err) {
    await refreshNow();
    const kept = state.servers.find((/** @type {any} */ x) => x.id === s.id)?.lastError;
    if (kept !== messageOf(err)) showError(messageOf(err));
    return undefined;
  } finally {
    button.disabled = false;
    refreshNow();
  }
}

/**
 * Another server of the list runs on this one's port: stop that one, or move this one to a free port.
 * @param {any} s @param {{ port: number, portHeldBy: { id: string, name: string }, freePort: number }} clash @param {HTMLButtonElement} button
 */
async function settlePortClash(s, clash, button) {
  const holder = clash.portHeldBy;
  const choice = await chooseBox(
    "포트가 겹칩니다",
    `'${holder.name}' 서버가 이미 포트 ${clash.port}번을 쓰고 있어 '${s.name}' 서버를 시작하지 않았습니다.\n'${holder.name}' 서버를 끄거나, 이 서버의 포트를 비어 있는 ${clash.freePort}번으로 바꿔 시작할 수 있습니다.`,
    [`포트를 ${clash.freePort}번으로 바꾸고 시작`, `'${holder.name}' 끄고 시작`],
  );
  if (choice < 0) return;
  const r = await attempt(button, s, async () => {
    if (choice === 1) await bridge.call("stop", { id: holder.id });
    else await bridge.call("saveProperties", { id: s.id, values: { "server-port": clash.freePort } });
    return bridge.call("start", { id: s.id });
  });
  if (r && r.portHeldBy) await settlePortClash(s, r, button);
  else if (r && page === "servers") showPage("console");
}

/** @param {any} s @param {HTMLButtonElement} button */
export function stopServer(s, button) {
  return run(button, () => bridge.call("stop", { id: s.id }));
}
