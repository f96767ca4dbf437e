// Owns starting and stopping a server from the window, with the end-user agreement asked for first.

import { bridge, messageOf } from "./bridge.js";
import { confirmBox, clearBanners, showError } from "./banners.js";
import { state, page } from "./store.js";
import { run, refreshNow } from "./refresh.js";
import { showPage } from "./navigation.js";

/** @param {any} s @param {HTMLButtonElement} button */
export async function startServer(s, button) {
  if (!s.eulaAccepted) {
    const ok = await confirmBox(
      "EULA 동의",
      `마인크래프트 서버를 실행하려면 Mojang의 최종 사용자 사용권 계약(EULA)에 동의해야 합니다.\n계약 전문: ${state.eulaUrl}`,
      "동의하고 시작",
    );
    if (!ok) return;
  }
  button.disabled = true;
  clearBanners();
  try {
    if (!s.eulaAccepted) await bridge.call("acceptEula", { id: s.id });
    if (state.selectedId !== s.id) await bridge.call("select", { id: s.id });
    await bridge.call("start", { id: s.id });
    if (page === "servers") showPage("console");
  } catch (err) {
    await refreshNow();
    // A failure the server keeps shows on each of its pages already, with what to do about it.
    const kept = state.servers.find((/** @type {any} */ x) => x.id === s.id)?.lastError;
    if (kept !== messageOf(err)) showError(messageOf(err));
  } finally {
    button.disabled = false;
    refreshNow();
  }
}

/** @param {any} s @param {HTMLButtonElement} button */
export function stopServer(s, button) {
  return run(button, () => bridge.call("stop", { id: s.id }));
}
