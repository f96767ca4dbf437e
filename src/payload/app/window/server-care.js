// Owns the settings page's care of a server: restarting after a crash, starting with the app,
// when a silent server counts as hung, sleeping while nobody plays, and a version change under way.

import { el, inputEl, buttonEl } from "./dom.js";
import { bridge } from "./bridge.js";
import { showInfo } from "./banners.js";
import { state, selected } from "./store.js";
import { run } from "./refresh.js";
import { showProgress } from "./progress.js";

/** @param {any} s */
export function renderServerCare(s) {
  inputEl("care-crash-restart").checked = s.crashRestart;
  inputEl("care-auto-start").checked = s.autoStart;
  const hang = inputEl("care-hang-minutes");
  if (document.activeElement !== hang) hang.value = String(s.hangMinutes);
  const sleepAfter = /** @type {HTMLSelectElement} */ (el("care-sleep-after"));
  // Minutes set outside the offered ones are shown as they are, not as another choice.
  if (![...sleepAfter.options].some((o) => o.value === String(s.sleepAfterMin))) sleepAfter.append(new Option(`${s.sleepAfterMin}분 뒤`, String(s.sleepAfterMin)));
  sleepAfter.value = String(s.sleepAfterMin);
  const change = state.versionChanges.find((/** @type {any} */ c) => c.id === s.id);
  buttonEl("version-cancel").hidden = !change;
  showProgress("version", change);
}

/** @param {"crashRestart" | "autoStart"} key @param {string} on @param {string} off */
function saveChoice(key, on, off) {
  const s = selected();
  const box = inputEl(key === "crashRestart" ? "care-crash-restart" : "care-auto-start");
  if (!s) return;
  const checked = box.checked;
  run(null, async () => {
    await bridge.call("updateServer", { id: s.id, [key]: checked });
    showInfo(checked ? on : off);
  });
}

inputEl("care-crash-restart").addEventListener("change", () =>
  saveChoice("crashRestart", "예기치 않게 꺼지면 다시 시작합니다.", "예기치 않게 꺼져도 다시 시작하지 않습니다."),
);
inputEl("care-auto-start").addEventListener("change", () =>
  saveChoice("autoStart", "Wrenbarrow가 켜질 때 이 서버도 시작합니다.", "Wrenbarrow가 켜져도 이 서버는 시작하지 않습니다."),
);

el("care-hang-save").addEventListener("click", () => {
  const s = selected();
  if (!s) return;
  const hangMinutes = Number(inputEl("care-hang-minutes").value);
  run(buttonEl("care-hang-save"), async () => {
    await bridge.call("updateServer", { id: s.id, hangMinutes });
    showInfo(`${hangMinutes}분 동안 대답이 없으면 '응답 없음'으로 봅니다.`);
  });
});

el("care-sleep-after").addEventListener("change", () => {
  const s = selected();
  if (!s) return;
  const sleepAfterMin = Number(/** @type {HTMLSelectElement} */ (el("care-sleep-after")).value);
  run(null, async () => {
    await bridge.call("updateServer", { id: s.id, sleepAfterMin });
    showInfo(sleepAfterMin ? `아무도 없는 채로 ${sleepAfterMin}분이 지나면 서버를 재웁니다. 누가 접속하려고 하면 다시 켜집니다.` : "서버를 재우지 않습니다.");
  });
});

el("version-cancel").addEventListener("click", () => {
  const s = selected();
  if (s) run(buttonEl("version-cancel"), () => bridge.call("cancelVersionChange", { id: s.id }));
});
