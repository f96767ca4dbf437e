// Owns the settings and version page: game settings, the server's name, memory and Java, and changing the game version.

import { el, inputEl, selectEl, buttonEl, h } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { confirmBox, showError, showInfo } from "./banners.js";
import { state, selected } from "./store.js";
import { run } from "./refresh.js";
import { ensureVersions, isOlderVersion } from "./versions.js";
import { definePage } from "./navigation.js";
import { renderServerCare } from "./server-care.js";
import { confirmEmptyWhitelist } from "./player-lists-view.js";
import { loadServerSchedule } from "./server-schedule-page.js";

const ENUM_LABELS = /** @type {Record<string, string>} */ ({
  survival: "서바이벌", creative: "크리에이티브", adventure: "모험", spectator: "관전",
  peaceful: "평화로움", easy: "쉬움", normal: "보통", hard: "어려움",
});

async function loadProperties(/** @type {any} */ s) {
  const fields = el("props-fields");
  try {
    const values = await bridge.call("properties", { id: s.id });
    fillProperties(values);
  } catch (err) {
    fields.replaceChildren(h("p", { class: "hint", text: messageOf(err) }));
  }
}

/** @param {Record<string, any>} values */
function fillProperties(values) {
  const fields = el("props-fields");
  fields.replaceChildren(
    ...Object.entries(state.properties).map(([key, spec]) => {
      const id = `prop-${key}`;
      /** @type {HTMLElement} */
      let control;
      if (spec.kind === "enum") control = h("select", { id }, ...spec.values.map((/** @type {string} */ v) => h("option", { value: v, text: ENUM_LABELS[v] || v })));
      else if (spec.kind === "bool") control = h("select", { id }, h("option", { value: "true", text: "켜기" }), h("option", { value: "false", text: "끄기" }));
      else if (spec.kind === "text") control = h("input", { id, type: "text", maxLength: spec.max || 150 });
      else control = h("input", { id, type: "number", min: spec.min, max: spec.max });
      /** @type {HTMLInputElement} */ (control).value = String(values[key]);
      control.dataset.key = key;
      control.dataset.kind = spec.kind;
      return h("div", { class: spec.kind === "text" ? "wide" : undefined }, h("label", { for: id, text: spec.label }), control);
    }),
  );
}

/** @param {any} s */
async function whitelistMayGoOn(s) {
  let lists;
  try {
    lists = await bridge.call("playerLists", { id: s.id });
  } catch {
    return true;
  }
  return lists.whitelistOn || lists.whitelist.length > 0 || confirmEmptyWhitelist();
}

el("props-form").addEventListener("submit", async (e) => {
  e.preventDefault();
  const s = selected();
  if (!s) return;
  /** @type {Record<string, any>} */
  const values = {};
  for (const c of el("props-fields").querySelectorAll("[data-key]")) {
    const control = /** @type {HTMLInputElement} */ (c);
    const kind = control.dataset.kind;
    const key = /** @type {string} */ (control.dataset.key);
    values[key] = kind === "bool" ? control.value === "true" : kind === "int" || kind === "port" ? Number(control.value) : control.value;
  }
  if (values["white-list"] === true && !(await whitelistMayGoOn(s))) return;
  const saved = await run(buttonEl("props-save"), () => bridge.call("saveProperties", { id: s.id, values }));
  if (saved) {
    fillProperties(saved);
    showInfo(s.status === "stopped" ? "게임 설정을 저장했습니다." : "게임 설정을 저장했습니다. 서버를 다시 시작하면 적용됩니다.");
  }
});

/** @param {any} s */
function fillServerForm(s) {
  inputEl("server-name").value = s.name;
  inputEl("server-memory").value = String(s.memoryMb);
  inputEl("server-java").value = s.javaPath;
  for (const r of document.querySelectorAll('input[name="java-mode"]')) {
    const radio = /** @type {HTMLInputElement} */ (r);
    radio.checked = radio.value === (s.javaPath ? "own" : "auto");
  }
}

el("server-java-pick").addEventListener("click", async () => {
  const picked = await run(buttonEl("server-java-pick"), () => bridge.call("pickJava"));
  if (picked) {
    inputEl("server-java").value = picked;
    const own = /** @type {HTMLInputElement} */ (document.querySelector('input[name="java-mode"][value="own"]'));
    own.checked = true;
  }
});

el("server-form").addEventListener("submit", async (e) => {
  e.preventDefault();
  const s = selected();
  if (!s) return;
  const own = /** @type {HTMLInputElement} */ (document.querySelector('input[name="java-mode"][value="own"]')).checked;
  const javaPath = own ? inputEl("server-java").value.trim() : "";
  if (own && !javaPath) {
    showError("'찾아보기'로 java.exe를 골라 주세요.");
    return;
  }
  const r = await run(buttonEl("server-save"), () =>
    bridge.call("updateServer", { id: s.id, name: inputEl("server-name").value, memoryMb: Number(inputEl("server-memory").value), javaPath }),
  );
  if (r) showInfo(s.status === "stopped" ? "서버 정보를 저장했습니다." : "서버 정보를 저장했습니다. 메모리와 Java는 다음 시작부터 적용됩니다.");
});

definePage("settings", {
  needsServer: true,
  enter: (s) => {
    if (!s) return;
    loadProperties(s);
    fillServerForm(s);
    loadServerSchedule();
    const soft = s.software === "paper" ? "paper" : "vanilla";
    selectEl("version-software").value = soft;
    ensureVersions(soft, "version-select");
  },
  render: (s) => {
    if (!s) return;
    el("server-java-info").textContent = s.java ? `사용할 Java: ${s.java}` : s.javaError;
    el("version-current").textContent = `${s.softwareName} ${s.gameVersion || "(알 수 없음)"}${s.build ? ` (빌드 ${s.build})` : ""}`;
    el("version-app").textContent = state.version;
    buttonEl("version-change").disabled = s.status !== "stopped";
    renderServerCare(s);
  },
});

selectEl("version-software").addEventListener("change", () => ensureVersions(selectEl("version-software").value, "version-select"));

el("version-form").addEventListener("submit", async (e) => {
  e.preventDefault();
  const s = selected();
  const gameVersion = selectEl("version-select").value;
  const software = selectEl("version-software").value;
  if (!s || !gameVersion) return;
  const change = `${s.softwareName} ${s.gameVersion} → ${software === "paper" ? "Paper" : "공식 서버"} ${gameVersion}`;
  const ok = isOlderVersion(gameVersion, s.gameVersion)
    ? await confirmBox(
        "예전 버전으로 되돌리기",
        `${change}\n\n지금보다 예전 버전으로 되돌립니다. 지금 버전에서 연 월드를 예전 버전으로 열면 새 블록과 아이템이 사라지거나 월드가 아예 열리지 않을 수 있습니다.\n바꾸기 전에 서버 폴더 전체를 백업하므로, 문제가 생기면 '백업·복원'에서 복원할 수 있습니다.`,
        "그래도 되돌리기",
        true,
      )
    : await confirmBox("버전 바꾸기", `${change}\n\n바꾸기 전에 서버 폴더 전체를 백업합니다. 한 번 새 버전으로 연 월드는 예전 버전에서 열리지 않을 수 있습니다.`, "바꾸기");
  if (!ok) return;
  const r = await run(buttonEl("version-change"), () => bridge.call("changeVersion", { id: s.id, software, gameVersion }));
  if (r) showInfo(`버전을 바꿨습니다. 바꾸기 전 상태는 백업 ${r.backup}에 있습니다.${r.note ? `\n${r.note}` : ""}`);
});
