// Owns the server list page's card of notices: which events reach Windows and Discord, and the
// Discord webhook address, which the window sends once and never gets back in full.

import { el, inputEl, buttonEl, h } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { showError, showInfo } from "./banners.js";
import { run } from "./refresh.js";

const EVENT_NAMES = {
  started: "서버가 켜짐",
  stopped: "서버가 꺼짐",
  crashed: "예기치 않은 종료·시작 실패",
  restarted: "다시 시작",
  hang: "응답 없음",
  backupFailed: "자동 백업 실패",
  players: "플레이어가 들어옴·나감",
};

/** @param {string} target "windows" | "discord" @param {string} event @param {boolean} on */
function eventBox(target, event, on) {
  return h("input", {
    type: "checkbox",
    checked: on,
    "aria-label": `${EVENT_NAMES[/** @type {keyof typeof EVENT_NAMES} */ (event)]}: ${target === "windows" ? "Windows 알림" : "디스코드"}`,
    onchange: (/** @type {Event} */ e) => run(null, async () => render(await bridge.call("setNotices", { [target]: { [event]: /** @type {HTMLInputElement} */ (e.target).checked } }))),
  });
}

/** @param {any} n what the main process says of the notices */
function render(n) {
  el("notice-events").replaceChildren(
    ...n.events.map((/** @type {string} */ e) =>
      h("tr", {}, h("td", { text: EVENT_NAMES[/** @type {keyof typeof EVENT_NAMES} */ (e)] || e }), h("td", { class: "num" }, eventBox("windows", e, n.windows[e])), h("td", { class: "num" }, eventBox("discord", e, n.discord[e]))),
    ),
  );
  el("webhook-current").textContent = n.webhook ? `저장된 주소: ${n.webhook}` : "저장된 주소가 없습니다. 디스코드 채널 설정의 '연동 > 웹후크'에서 주소를 복사해 붙여 넣으세요.";
  buttonEl("webhook-test").disabled = !n.webhook;
  buttonEl("webhook-forget").disabled = !n.webhook;
  el("webhook-note").hidden = !n.note;
  el("webhook-note").textContent = n.note;
}

export async function loadNotices() {
  try {
    render(await bridge.call("notices"));
  } catch (err) {
    showError(messageOf(err));
  }
}

el("webhook-save").addEventListener("click", async () => {
  const address = inputEl("webhook-address").value.trim();
  if (!address) {
    showError("디스코드 웹후크 주소를 붙여 넣으세요.");
    return;
  }
  const n = await run(buttonEl("webhook-save"), () => bridge.call("setWebhook", { address }));
  if (!n) return;
  // Out of the page as soon as it is kept.
  inputEl("webhook-address").value = "";
  render(n);
  showInfo("디스코드 웹후크 주소를 암호화해 저장했습니다.");
});

el("webhook-forget").addEventListener("click", async () => {
  const n = await run(buttonEl("webhook-forget"), () => bridge.call("setWebhook", { address: "" }));
  if (n) {
    render(n);
    showInfo("디스코드 웹후크 주소를 지웠습니다.");
  }
});

el("webhook-test").addEventListener("click", async () => {
  const n = await run(buttonEl("webhook-test"), () => bridge.call("testWebhook"));
  if (n) {
    render(n);
    showInfo("디스코드 채널에 시험 알림을 보냈습니다.");
  }
});
