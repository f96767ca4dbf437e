// Owns the frame around the pages: the side bar, which page shows, the common header, and drawing from the state.

import { el, selectEl, buttonEl, inputEl, h } from "./dom.js";
import { bridge } from "./bridge.js";
import { clearBanners } from "./banners.js";
import { state, page, setPage, selected, statusOf } from "./store.js";
import { run } from "./refresh.js";
import { startServer, stopServer } from "./server-control.js";
import { renderServers } from "./servers-page.js";
import { renderCreateProgress, selectedSoftware } from "./create-page.js";
import { ensureVersions } from "./versions.js";
import { loadConsole, showConsole } from "./console-page.js";
import { loadProperties, fillServerForm } from "./settings-page.js";
import { showFiles, resetFiles, leaveEditor } from "./files-page.js";
import { loadBackups, renderBackupState } from "./backups-page.js";
import { loadNetwork } from "./network-page.js";
import { loadPlayers } from "./players-page.js";
import { renderServerCare } from "./server-care.js";
import { loadServerSchedule } from "./server-schedule-page.js";
import { loadNotices } from "./notices-card.js";
import { renderServerAlert, alertAction } from "./server-alert.js";

const TITLES = {
  servers: "서버 목록", create: "새 서버", console: "콘솔", players: "플레이어·상태", settings: "설정·버전", files: "파일",
  backups: "백업·복원", network: "네트워크·주소", hosting: "호스팅",
};
const NEEDS_SERVER = ["console", "players", "settings", "files", "backups", "network"];

/** @type {string | null} */
let shownServerId = null;

/** @param {string} name */
export function showPage(name) {
  if (name !== page) clearBanners();
  setPage(name);
  for (const b of document.querySelectorAll("#nav button")) {
    if (/** @type {HTMLElement} */ (b).dataset.page === name) b.setAttribute("aria-current", "page");
    else b.removeAttribute("aria-current");
  }
  for (const p of document.querySelectorAll(".page")) /** @type {HTMLElement} */ (p).hidden = p.id !== `page-${name}`;
  el("page-title").textContent = TITLES[/** @type {keyof typeof TITLES} */ (name)];
  if (state) {
    render();
    enterPage();
  }
}
for (const b of document.querySelectorAll("#nav button")) {
  b.addEventListener("click", () => showPage(/** @type {string} */ (/** @type {HTMLElement} */ (b).dataset.page)));
}
el("empty-create").addEventListener("click", () => showPage("create"));

/** Loads what a page shows beyond the common state. */
function enterPage() {
  const s = selected();
  if (page === "create") ensureVersions(selectedSoftware(), "create-version");
  if (page === "servers") loadNotices();
  if (!s) return;
  if (page === "console") showConsole();
  if (page === "settings") {
    loadProperties();
    fillServerForm();
    loadServerSchedule();
    const soft = s.software === "paper" ? "paper" : "vanilla";
    selectEl("version-software").value = soft;
    ensureVersions(soft, "version-select");
  }
  if (page === "files") showFiles();
  if (page === "backups") loadBackups();
  if (page === "players") loadPlayers();
  if (page === "network") loadNetwork(true);
  if (page === "hosting") inputEl("hosting-url").value = state.hostingUrl;
}

export function render() {
  const s = selected();
  if ((s ? s.id : null) !== shownServerId) {
    shownServerId = s ? s.id : null;
    resetFiles();
    loadConsole();
    enterPage();
  }
  el("quit-overlay").hidden = !state.quitting;
  el("quit-text").textContent = state.quitting;
  el("notice").hidden = !state.notice;
  el("notice-text").textContent = state.notice || "";
  el("side-foot").replaceChildren(
    ...(s
      ? [h("b", { text: s.name }), h("br"), `${s.softwareName} ${s.gameVersion} · ${statusOf(s).text}`]
      : [state.servers.length ? "서버를 고르세요" : "아직 서버가 없습니다"]),
  );
  renderHeader(s);
  const needsServer = NEEDS_SERVER.includes(page);
  renderServerAlert(needsServer);
  for (const name of NEEDS_SERVER) {
    const section = el(`page-${name}`);
    let placeholder = section.querySelector(".no-server");
    if (!s && needsServer && name === page) {
      if (!placeholder) {
        placeholder = h("div", { class: "card empty no-server" }, h("h2", { text: "고른 서버가 없습니다" }), h("p", { text: "서버 목록에서 서버를 고르거나 새 서버를 만드세요." }));
        section.prepend(placeholder);
      }
      for (const c of section.children) /** @type {HTMLElement} */ (c).hidden = c !== placeholder;
    } else if (placeholder) {
      placeholder.remove();
      for (const c of section.children) /** @type {HTMLElement} */ (c).hidden = c.id === "editor-form" || c.id === "eula-card";
    }
  }
  renderServers();
  renderCreateProgress();
  if (s) {
    el("eula-card").hidden = s.eulaAccepted;
    buttonEl("command-send").disabled = s.status === "stopped" || s.backingUp;
    el("server-java-info").textContent = s.java ? `사용할 Java: ${s.java}` : s.javaError;
    el("version-current").textContent = `${s.softwareName} ${s.gameVersion || "(알 수 없음)"}${s.build ? ` (빌드 ${s.build})` : ""}`;
    el("version-app").textContent = state.version;
    buttonEl("version-change").disabled = s.status !== "stopped";
    renderServerCare(s);
    renderBackupState(s);
    el("backups-where").textContent = `백업은 ${s.backupsFolder} 폴더에 서버별로 보관합니다. 서버가 켜져 있어도 월드 저장을 잠시 멈추고 백업하고, 바뀌지 않은 파일은 이전 백업과 함께 써서 공간을 아낍니다.`;
    el("net-port").textContent = String(s.port);
  }
  buttonEl("hosting-open").disabled = !state.hostingUrl && !inputEl("hosting-url").value.trim();
}

/** @param {any} s */
function renderHeader(s) {
  const sel = selectEl("server-select");
  sel.hidden = state.servers.length === 0 || page === "create" || page === "hosting";
  const wanted = state.servers.map((/** @type {any} */ x) => `${x.id}\u0000${x.name}`).join("\u0001");
  if (sel.dataset.list !== wanted) {
    sel.dataset.list = wanted;
    sel.replaceChildren(...state.servers.map((/** @type {any} */ x) => h("option", { value: x.id, text: x.name })));
  }
  if (s && sel.value !== s.id) sel.value = s.id;
  const showControls = !!s && page !== "create" && page !== "hosting";
  const badge = el("status-badge");
  badge.hidden = !showControls;
  buttonEl("btn-start").hidden = !showControls || (s && (s.status !== "stopped" || !!s.restartAt));
  buttonEl("btn-cancel-restart").hidden = !showControls || !s.restartAt;
  buttonEl("btn-stop").hidden = !showControls || !s || s.status === "stopped";
  if (s) {
    const st = statusOf(s);
    badge.textContent = st.text;
    badge.className = `badge ${st.cls}`;
    buttonEl("btn-start").disabled = !!s.busy;
    buttonEl("btn-stop").disabled = s.status === "stopping" || s.backingUp;
    el("page-sub").textContent = page === "create" || page === "hosting" ? "" : `${s.name} · ${s.softwareName} ${s.gameVersion} · 포트 ${s.port}`;
  } else {
    el("page-sub").textContent = "";
  }
}

/**
 * Shows another server, once unsaved editor text is saved or let go; whether it did.
 * @param {string} id
 */
export async function chooseServer(id) {
  if (state.selectedId === id) return true;
  if (!(await leaveEditor())) return false;
  return (await run(null, () => bridge.call("select", { id }))) !== undefined;
}

selectEl("server-select").addEventListener("change", async () => {
  const sel = selectEl("server-select");
  if (!(await chooseServer(sel.value))) sel.value = state.selectedId;
});
buttonEl("btn-start").addEventListener("click", () => {
  const s = selected();
  if (s) startServer(s, buttonEl("btn-start"));
});
buttonEl("btn-cancel-restart").addEventListener("click", () => {
  const s = selected();
  if (s) alertAction(s, buttonEl("btn-cancel-restart"));
});
buttonEl("btn-stop").addEventListener("click", () => {
  const s = selected();
  if (s) stopServer(s, buttonEl("btn-stop"));
});
