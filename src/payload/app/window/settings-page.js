// Owns the settings and version page: game settings, the server's name, memory and Java, and changing the game version.

import { el, inputEl, selectEl, buttonEl, h } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { confirmBox, showError, showInfo } from "./banners.js";
import { state, selected } from "./store.js";
import { run } from "./refresh.js";
import { LOADERS, ensureVersions, ensureVersionLists, ensureLoaderVersionsFor, isOlderVersion } from "./versions.js";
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

const SELECTS = { game: "version-select", loader: "version-loader" };
const KEPT_BEFORE = "바꾸기 전에 모드, 플러그인, 설정 파일을 보관해 두므로, 바꾼 뒤 서버가 켜지지 않으면 되돌릴 수 있습니다.";

/** A mod loader's server changes its game and loader versions; its software stays. @param {any} s */
const isLoaderServer = (s) => LOADERS.includes(s.software);

/** @param {any} s */
function showVersionChoice(s) {
  const loader = isLoaderServer(s);
  el("version-software-field").hidden = loader;
  el("version-loader-field").hidden = !loader;
  el("version-hint").textContent = loader ? `${KEPT_BEFORE} 게임 버전을 바꿀 때는 서버 폴더 전체도 백업합니다.` : "바꾸기 전에 서버 폴더 전체를 자동으로 백업합니다.";
  if (loader) {
    ensureVersionLists(s.software, SELECTS, { current: s });
    return;
  }
  const soft = s.software === "paper" ? "paper" : "vanilla";
  selectEl("version-software").value = soft;
  ensureVersions(soft, SELECTS.game);
}

definePage("settings", {
  needsServer: true,
  enter: (s) => {
    if (!s) return;
    loadProperties(s);
    fillServerForm(s);
    loadServerSchedule();
    showVersionChoice(s);
  },
  render: (s) => {
    if (!s) return;
    el("server-java-info").textContent = s.java ? `사용할 Java: ${s.java}` : s.javaError;
    el("version-current").textContent = `${versionName(s.softwareName, s.gameVersion || "(알 수 없음)", s.loaderVersion)}${s.build ? ` (빌드 ${s.build})` : ""}`;
    el("version-app").textContent = state.version;
    buttonEl("version-change").disabled = s.status !== "stopped";
    renderServerCare(s);
  },
});

selectEl("version-software").addEventListener("change", () => ensureVersions(selectEl("version-software").value, SELECTS.game));
selectEl("version-select").addEventListener("change", () => {
  const s = selected();
  if (s && isLoaderServer(s)) ensureLoaderVersionsFor(s.software, SELECTS, false, s.loaderVersion);
});

/** @param {string} softwareName @param {string} gameVersion @param {string} [loaderVersion] */
const versionName = (softwareName, gameVersion, loaderVersion) => `${softwareName} ${gameVersion}${loaderVersion ? ` (로더 ${loaderVersion})` : ""}`;

/** The change the form asks for, or null when a list is not chosen yet. @param {any} s */
function chosenChange(s) {
  const gameVersion = selectEl("version-select").value;
  if (!gameVersion) return null;
  if (!isLoaderServer(s)) {
    const software = selectEl("version-software").value;
    return { target: { software, gameVersion }, to: versionName(software === "paper" ? "Paper" : "공식 서버", gameVersion) };
  }
  const loaderVersion = selectEl("version-loader").value;
  if (!loaderVersion) return null;
  return { target: { software: s.software, gameVersion, loaderVersion }, to: versionName(s.softwareName, gameVersion, loaderVersion) };
}

el("version-form").addEventListener("submit", async (e) => {
  e.preventDefault();
  const s = selected();
  if (!s) return;
  const chosen = chosenChange(s);
  if (!chosen) {
    showError(isLoaderServer(s) ? "게임 버전과 로더 버전을 골라 주세요." : "바꿀 버전을 골라 주세요.");
    return;
  }
  const { gameVersion } = chosen.target;
  const change = `${versionName(s.softwareName, s.gameVersion, s.loaderVersion)} → ${chosen.to}`;
  const kept = isLoaderServer(s) ? `\n${KEPT_BEFORE}` : "";
  const ok = isOlderVersion(gameVersion, s.gameVersion)
    ? await confirmBox(
        "예전 버전으로 되돌리기",
        `${change}\n\n지금보다 예전 버전으로 되돌립니다. 지금 버전에서 연 월드를 예전 버전으로 열면 새 블록과 아이템이 사라지거나 월드가 아예 열리지 않을 수 있습니다.\n바꾸기 전에 서버 폴더 전체를 백업하므로, 문제가 생기면 '백업·복원'에서 복원할 수 있습니다.${kept}`,
        "그래도 되돌리기",
        true,
      )
    : await confirmBox(
        "버전 바꾸기",
        isLoaderServer(s) && gameVersion === s.gameVersion
          ? `${change}\n\n게임 버전은 그대로이고 로더만 바꿉니다.${kept}`
          : `${change}\n\n바꾸기 전에 서버 폴더 전체를 백업합니다. 한 번 새 버전으로 연 월드는 예전 버전에서 열리지 않을 수 있습니다.${kept}`,
        "바꾸기",
      );
  if (!ok) return;
  const r = await run(buttonEl("version-change"), () => bridge.call("changeVersion", { id: s.id, ...chosen.target }));
  if (!r) return;
  const backup = r.backup ? ` 바꾸기 전 상태는 백업 ${r.backup}에 있습니다.` : "";
  const modSet = r.modSet ? " 바꾸기 전 모드 구성은 보관해 두었습니다." : "";
  showInfo(`버전을 바꿨습니다.${backup}${modSet}${r.note ? `\n${r.note}` : ""}`);
});
