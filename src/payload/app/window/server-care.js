// Owns the settings page's care of a server: restarting after a crash, starting with the app,
// fetching a Java that is missing, and a version change under way.

import { el, inputEl, buttonEl } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { confirmBox, showError, showInfo } from "./banners.js";
import { state, selected } from "./store.js";
import { run, refreshNow } from "./refresh.js";
import { showProgress } from "./progress.js";
import { withParticle } from "../shared/particle.js";

/** @param {any} s */
export function renderServerCare(s) {
  inputEl("care-crash-restart").checked = s.crashRestart;
  inputEl("care-auto-start").checked = s.autoStart;
  const fetching = state.javaFetches.find((/** @type {any} */ j) => j.major === s.javaMissing);
  el("java-fetch").hidden = !s.javaMissing;
  buttonEl("java-fetch-start").textContent = `Java ${s.javaMissing} 받기`;
  buttonEl("java-fetch-start").hidden = !!fetching;
  buttonEl("java-fetch-cancel").hidden = !fetching;
  showProgress("java-fetch", fetching);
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

el("java-fetch-start").addEventListener("click", async () => {
  const s = selected();
  if (!s || !s.javaMissing) return;
  const major = s.javaMissing;
  const ok = await confirmBox(
    `Java ${major} 받기`,
    `이 서버에는 ${withParticle(`Java ${major}`, "이/가")} 필요합니다. Java를 무료로 나눠 주는 Eclipse Adoptium에서 Windows용 Java ${major} 최신판을 받아, 파일이 손상되지 않았는지 확인한 뒤 ${state.javaRoot}\\${major} 폴더에 풉니다.`,
    "받기",
  );
  if (!ok) return;
  const button = buttonEl("java-fetch-start");
  button.disabled = true;
  refreshNow();
  try {
    const r = await bridge.call("fetchJava", { major });
    showInfo(`${withParticle(`Java ${major}`, "을/를")} 설치했습니다: ${r.java}`);
  } catch (err) {
    const text = messageOf(err);
    if (text.startsWith("Java 받기를 취소했습니다")) showInfo(text);
    else showError(text);
  } finally {
    button.disabled = false;
    refreshNow();
  }
});

el("java-fetch-cancel").addEventListener("click", () => {
  const s = selected();
  if (s && s.javaMissing) run(buttonEl("java-fetch-cancel"), () => bridge.call("cancelJavaFetch", { major: s.javaMissing }));
});

el("version-cancel").addEventListener("click", () => {
  const s = selected();
  if (s) run(buttonEl("version-cancel"), () => bridge.call("cancelVersionChange", { id: s.id }));
});
