// Owns the header above every page: the server picker, the chosen server's state and its start and stop buttons,
// or the cancel of a restart counting down after a crash.

import { selectEl, buttonEl, el, h } from "./dom.js";
import { bridge } from "./bridge.js";
import { state, page, selected, statusOf } from "./store.js";
import { addToFrame } from "./navigation.js";
import { run } from "./refresh.js";
import { startServer, stopServer } from "./server-control.js";
import { leaveEditor } from "./files-page.js";
import { alertAction } from "./server-alert.js";

// Pages that are not about one server show no picker and no controls.
const SERVERLESS_PAGES = ["create", "hosting"];

addToFrame((s) => {
  const serverless = SERVERLESS_PAGES.includes(page);
  const sel = selectEl("server-select");
  sel.hidden = state.servers.length === 0 || serverless;
  const wanted = state.servers.map((/** @type {any} */ x) => `${x.id}\u0000${x.name}`).join("\u0001");
  if (sel.dataset.list !== wanted) {
    sel.dataset.list = wanted;
    sel.replaceChildren(...state.servers.map((/** @type {any} */ x) => h("option", { value: x.id, text: x.name })));
  }
  if (s && sel.value !== s.id) sel.value = s.id;
  const showControls = !!s && !serverless;
  const badge = el("status-badge");
  badge.hidden = !showControls;
  // A sleeping server offers both: 시작 wakes it, 중지 ends the sleep.
  buttonEl("btn-start").hidden = !showControls || (s.status !== "stopped" && s.status !== "sleeping") || !!s.restartAt;
  buttonEl("btn-cancel-restart").hidden = !showControls || !s.restartAt;
  buttonEl("btn-stop").hidden = !showControls || s.status === "stopped";
  el("page-sub").textContent = showControls ? `${s.name} · ${s.softwareName} ${s.gameVersion} · 포트\u00a0${s.port}` : "";
  if (!s) return;
  const st = statusOf(s);
  badge.textContent = st.text;
  badge.className = `badge ${st.cls}`;
  buttonEl("btn-start").disabled = !!s.busy;
  buttonEl("btn-stop").disabled = s.status === "stopping" || s.backingUp;
});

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
