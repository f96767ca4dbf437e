// Owns the new-server page's search of Modrinth's modpacks and the server made from the one chosen.

import { el, inputEl, buttonEl, h } from "./dom.js";
import { bridge } from "./bridge.js";
import { run } from "./refresh.js";
import { showModpackServer } from "./create-page.js";
import { withParticle } from "../shared/particle.js";

const count = new Intl.NumberFormat("ko-KR", { notation: "compact", maximumFractionDigits: 1 });
const LOADER_NAMES = /** @type {Record<string, string>} */ ({ fabric: "Fabric", neoforge: "NeoForge", forge: "Forge", quilt: "Quilt" });

const found = { query: "", hits: /** @type {any[]} */ ([]), total: 0 };
/** While one pack is being made, no other is started. */
let making = false;

/** A pack's game versions as one short text: all of a few, else the oldest and newest. @param {string[]} versions */
function versionsText(versions) {
  if (versions.length <= 3) return versions.join(", ");
  return `${versions[0]} ~ ${versions[versions.length - 1]}`;
}

/** @param {any} hit */
function factsOf(hit) {
  const loaders = hit.loaders.map((/** @type {string} */ l) => LOADER_NAMES[l] ?? l).join(", ");
  return [`내려받기 ${count.format(hit.downloads)}회`, versionsText(hit.gameVersions), loaders].filter(Boolean).join(" · ");
}

function renderHits() {
  el("modpack-results-empty").hidden = found.hits.length > 0;
  el("modpack-results-empty").textContent = found.query ? `'${found.query}'에 맞는 모드팩이 없습니다.` : "";
  el("modpack-more-row").hidden = found.hits.length >= found.total;
  el("modpack-results").replaceChildren(
    ...found.hits.map((hit) =>
      h(
        "tr",
        {},
        h("td", {}, h("strong", { text: hit.title }), h("div", { class: "hint", text: hit.description }), h("div", { class: "hint", text: factsOf(hit) })),
        h(
          "td",
          { class: "num" },
          h("button", { type: "button", class: "primary", text: "만들기", "aria-label": `${withParticle(hit.title, "으로/로")} 서버 만들기`, disabled: making, onclick: (/** @type {Event} */ e) => createFrom(hit, /** @type {HTMLButtonElement} */ (e.currentTarget)) }),
        ),
      ),
    ),
  );
}

/** @param {boolean} more */
async function search(more) {
  const query = more ? found.query : inputEl("modpack-query").value.trim();
  const answer = await run(buttonEl(more ? "modpack-more" : "modpack-search"), () => bridge.call("searchModpacks", { query, offset: more ? found.hits.length : 0 }));
  if (!answer) return;
  found.query = query;
  found.hits = more ? [...found.hits, ...answer.hits] : answer.hits;
  found.total = answer.total;
  renderHits();
}

/** @param {any} hit @param {HTMLButtonElement} button */
async function createFrom(hit, button) {
  // Disabled in place: drawn anew, the list would lose the keyboard's place.
  const others = [...el("modpack-results").querySelectorAll("button")].map((b) => /** @type {HTMLButtonElement} */ (b));
  making = true;
  for (const b of others) b.disabled = true;
  try {
    const result = await run(button, () => bridge.call("createFromModpack", { projectId: hit.id }));
    if (result) showModpackServer(result);
  } finally {
    making = false;
    for (const b of others) b.disabled = false;
  }
}

el("modpack-search-form").addEventListener("submit", (e) => {
  e.preventDefault();
  search(false);
});
el("modpack-more").addEventListener("click", () => search(true));
