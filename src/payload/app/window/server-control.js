// Owns starting and stopping a server from the window, with the end-user agreement asked for first.

import { bridge } from "./bridge.js";
import { confirmBox, clearBanners } from "./banners.js";
import { state, page } from "./store.js";
import { run } from "./refresh.js";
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
  await run(button, async () => {
    if (!s.eulaAccepted) await bridge.call("acceptEula", { id: s.id });
    if (state.selectedId !== s.id) await bridge.call("select", { id: s.id });
    await bridge.call("start", { id: s.id });
    clearBanners();
    if (page === "servers") showPage("console");
  });
}

/** @param {any} s @param {HTMLButtonElement} button */
export function stopServer(s, button) {
  return run(button, () => bridge.call("stop", { id: s.id }));
}
