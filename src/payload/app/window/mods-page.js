// Owns the mods and plugins page: the Modrinth search narrowed to the server, installing with a way
// to cancel, the installed list with its updates and removal, and what the friends' games need.

import { el, inputEl, buttonEl, h } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { confirmBox, showError, showInfo } from "./banners.js";
import { selected } from "./store.js";
import { run } from "./refresh.js";
import { definePage } from "./navigation.js";
import { withParticle } from "../shared/particle.js";

const count = new Intl.NumberFormat("ko-KR", { notation: "compact", maximumFractionDigits: 1 });

/** What the page knows of the chosen server: its facts from the main process, the search so far and the updates found. */
const view = {
  /** @type {any} */ facts: null,
  /** @type {any[]} */ hits: [],
  total: 0,
  query: "",
  /** @type {Record<string, string>} */ updates: {},
  busy: false,
  /** Whether the server ran when the page was last drawn: removal and updates wait for its stop. */
  running: false,
};

/** @param {string} slug @param {string} kind */
const modrinthPage = (slug, kind) => `https://modrinth.com/${kind === "플러그인" ? "plugin" : "mod"}/${encodeURIComponent(slug)}`;

/** @param {any} s */
async function loadMods(s) {
  if (!s) return;
  try {
    const facts = await bridge.call("mods", { id: s.id });
    if (selected()?.id !== s.id) return;
    view.facts = facts;
    renderFacts(s);
    if (!facts.unsupported && view.hits.length === 0 && !view.busy) await search(false);
  } catch (err) {
    showError(messageOf(err));
  }
}

/** @param {any} s */
function renderFacts(s) {
  const f = view.facts;
  el("mods-unsupported").hidden = !f?.unsupported;
  el("mods-cols").hidden = !f || !!f.unsupported;
  if (!f) return;
  if (f.unsupported) {
    el("mods-unsupported-text").textContent = f.unsupported;
    return;
  }
  const running = s.status !== "stopped";
  view.running = running;
  el("mods-fit").textContent =
    `${f.software} ${f.gameVersion} 서버에서 돌아가는 ${f.kind}만 찾습니다. 받은 파일은 ${f.folder} 폴더에 넣기 전에 Modrinth가 알린 값과 비교해 손상되지 않았는지 확인합니다.` +
    (running ? ` 서버가 켜져 있는 동안 설치한 ${withParticle(f.kind, "은/는")} 다음에 서버를 시작할 때 적용됩니다.` : "");
  inputEl("mods-query").placeholder = `찾을 ${f.kind} 이름 (예: ${f.folder === "plugins" ? "EssentialsX" : "Lithium"})`;
  el("mods-installed-title").textContent = `설치된 ${f.kind}`;
  el("mods-where").textContent = running ? `서버 폴더의 ${f.folder} 폴더입니다. 지우거나 업데이트하려면 먼저 서버를 중지하세요.` : `서버 폴더의 ${f.folder} 폴더입니다.`;
  renderInstalled(running);
  renderPlayers();
  renderResults();
}

/** @param {boolean} running */
function renderInstalled(running) {
  const f = view.facts;
  const rows = [
    ...f.ours.map((/** @type {any} */ m) => ({ name: m.title, source: "Modrinth", version: m.versionNumber, file: m.file, projectId: m.projectId })),
    ...f.byHand.map((/** @type {string} */ file) => ({ name: file, source: "직접 넣은 파일", version: "-", file, projectId: "" })),
  ];
  el("mods-installed-empty").hidden = rows.length > 0;
  el("mods-installed-empty").textContent = `아직 ${f.folder} 폴더에 ${f.kind}가 없습니다. 왼쪽에서 찾아 설치하세요.`;
  el("mods-installed").replaceChildren(
    ...rows.map((r) => {
      const update = r.projectId ? view.updates[r.projectId] : undefined;
      const stopFirst = running ? "서버를 끈 뒤 할 수 있습니다" : undefined;
      return h(
        "tr",
        {},
        h("td", {}, h("b", { text: r.name }), h("div", { class: "hint", text: r.source })),
        h("td", {}, r.version, update ? h("div", { class: "hint ok", text: `새 버전 ${update}` }) : null),
        h(
          "td",
          { class: "num" },
          h(
            "div",
            { class: "row end" },
            update && h("button", { type: "button", text: "업데이트", title: stopFirst, disabled: running || view.busy, onclick: (/** @type {Event} */ e) => updateMod(r, /** @type {HTMLButtonElement} */ (e.currentTarget)) }),
            h("button", { type: "button", class: "danger", text: "지우기", title: stopFirst, disabled: running || view.busy, onclick: (/** @type {Event} */ e) => removeMod(r, /** @type {HTMLButtonElement} */ (e.currentTarget)) }),
          ),
        ),
      );
    }),
  );
}

function renderPlayers() {
  const f = view.facts;
  el("mods-players-empty").hidden = f.playersNeed.length > 0;
  el("mods-players").replaceChildren(
    ...f.playersNeed.map((/** @type {any} */ m) =>
      h("tr", {}, h("td", {}, h("button", { type: "button", class: "link", text: m.title, title: "Modrinth 페이지 열기", onclick: () => openPage(m.slug) }))),
    ),
  );
}

function renderResults() {
  const f = view.facts;
  el("mods-results-empty").hidden = view.hits.length > 0;
  el("mods-results-empty").textContent = view.query ? `'${view.query}'에 맞는 ${f.kind}가 없습니다.` : "";
  el("mods-more-row").hidden = view.hits.length >= view.total;
  el("mods-results").replaceChildren(
    ...view.hits.map((/** @type {any} */ hit) =>
      h(
        "tr",
        {},
        h(
          "td",
          {},
          h("button", { type: "button", class: "link", text: hit.title, title: "Modrinth 페이지 열기", onclick: () => openPage(hit.slug) }),
          h("div", { class: "hint", text: hit.description }),
          h("div", { class: "hint", text: `내려받기 ${count.format(hit.downloads)}회 · ${hit.playersToo ? "이 서버에 맞음, 친구들도 각자 설치해야 함" : "이 서버에 맞음, 서버에만 설치"}` }),
        ),
        h(
          "td",
          { class: "num" },
          hit.installed
            ? h("span", { class: "badge", text: "설치됨" })
            : h("button", { type: "button", class: "primary", text: "설치", "aria-label": `${hit.title} 설치`, disabled: view.busy, onclick: (/** @type {Event} */ e) => installMod(hit, /** @type {HTMLButtonElement} */ (e.currentTarget)) }),
        ),
      ),
    ),
  );
}

/** @param {string} slug */
function openPage(slug) {
  bridge.call("openExternal", { url: modrinthPage(slug, view.facts.kind) }).catch((err) => showError(messageOf(err)));
}

/** @param {boolean} more */
async function search(more) {
  const s = selected();
  if (!s) return;
  const query = more ? view.query : inputEl("mods-query").value.trim();
  const answer = await run(buttonEl(more ? "mods-more" : "mods-search"), () => bridge.call("searchMods", { id: s.id, query, offset: more ? view.hits.length : 0 }));
  if (!answer || selected()?.id !== s.id) return;
  view.query = query;
  view.hits = more ? [...view.hits, ...answer.hits] : answer.hits;
  view.total = answer.total;
  renderResults();
}

/** Runs one change with the cancel shown, then draws the folder again. @param {string} doing @param {HTMLButtonElement} button @param {() => Promise<any>} change */
async function changing(doing, button, change) {
  view.busy = true;
  el("mods-working-text").textContent = doing;
  el("mods-working").hidden = false;
  try {
    return await run(button, change);
  } finally {
    view.busy = false;
    el("mods-working").hidden = true;
    await loadMods(selected());
  }
}

/** @param {any} hit @param {HTMLButtonElement} button */
async function installMod(hit, button) {
  const s = selected();
  const r = await changing(`'${hit.title}' 설치 중`, button, () => bridge.call("installMod", { id: s.id, projectId: hit.id }));
  if (!r) return;
  hit.installed = true;
  const lines = [`설치했습니다: ${r.installed.join(", ")}.`];
  if (r.atNextStart) lines.push("서버를 다시 시작하면 적용됩니다.");
  if (r.playersNeed.length) lines.push(`친구들도 각자 게임에 설치해야 합니다: ${r.playersNeed.join(", ")}.`);
  if (r.optional.length) lines.push(`함께 쓰면 좋은 것(선택): ${r.optional.join(", ")}.`);
  showInfo(lines.join(" "));
  renderResults();
}

/** @param {{ name: string, projectId: string }} mod @param {HTMLButtonElement} button */
async function updateMod(mod, button) {
  const s = selected();
  const r = await changing(`'${mod.name}' 업데이트 중`, button, () => bridge.call("updateMod", { id: s.id, projectId: mod.projectId }));
  if (!r) return;
  delete view.updates[mod.projectId];
  showInfo(`${withParticle(`'${r.updated}'`, "을/를")} ${r.versionNumber} 버전으로 업데이트했습니다.${r.installed.length ? ` 새로 필요한 것도 설치했습니다: ${r.installed.join(", ")}.` : ""}`);
}

/** @param {{ name: string, file: string }} mod @param {HTMLButtonElement} button */
async function removeMod(mod, button) {
  const s = selected();
  if (!(await confirmBox(`'${mod.name}' 지우기`, `${view.facts.folder} 폴더에서 ${mod.file} 파일을 지웁니다.`, "지우기", true))) return;
  if (await changing(`'${mod.name}' 지우는 중`, button, () => bridge.call("removeMod", { id: s.id, file: mod.file }))) showInfo(`${withParticle(`'${mod.name}'`, "을/를")} 지웠습니다.`);
}

el("mods-search-form").addEventListener("submit", (e) => {
  e.preventDefault();
  search(false);
});
el("mods-more").addEventListener("click", () => search(true));
el("mods-cancel").addEventListener("click", () => {
  const s = selected();
  if (s) bridge.call("cancelModChange", { id: s.id }).catch((err) => showError(messageOf(err)));
});
el("mods-check-updates").addEventListener("click", async () => {
  const s = selected();
  if (!s) return;
  const found = await run(buttonEl("mods-check-updates"), () => bridge.call("modUpdates", { id: s.id }));
  if (!found || selected()?.id !== s.id) return;
  view.updates = found;
  const n = Object.keys(found).length;
  showInfo(n ? `새 버전이 ${n}개 있습니다.` : "모두 이 서버의 게임 버전에 맞는 최신 버전입니다.");
  renderFacts(s);
});

definePage("mods", {
  needsServer: true,
  enter: loadMods,
  render: (s) => {
    if (s && view.facts && !view.facts.unsupported && (s.status !== "stopped") !== view.running) renderFacts(s);
  },
  serverChanged: () => {
    Object.assign(view, { facts: null, hits: [], total: 0, query: "", updates: {} });
    inputEl("mods-query").value = "";
  },
});
