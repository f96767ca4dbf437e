// Owns the frame around the pages: the side bar, which page shows, and the table of pages that each page joins itself.
// It imports no page, so pages and the refresh can all lean on it.

import { el, h } from "./dom.js";
import { clearBanners } from "./banners.js";
import { state, page, setPage, selected, statusOf } from "./store.js";

/**
 * What a page tells the frame. Every hook gets the chosen server, or null when there is none.
 * @typedef {object} PageEntry
 * @property {boolean} [needsServer] shows a placeholder instead of its content when no server is chosen
 * @property {(s: any) => void} [render] draws from the state at every refresh, shown or not
 * @property {(s: any) => void} [enter] loads what the page shows beyond the state, when it comes on show
 * @property {(s: any) => void} [serverChanged] another server was chosen
 * @property {(s: any) => Promise<void>} [poll] reloads the page's own data at every refresh while it shows
 */

/** @type {Map<string, PageEntry>} */
const pages = new Map();
/** @type {((s: any) => void)[]} */
const frameParts = [];

/** @param {string} name @param {PageEntry} entry */
export function definePage(name, entry) {
  pages.set(name, entry);
}

/** A part of the frame (the header) that draws at every refresh. @param {(s: any) => void} draw */
export function addToFrame(draw) {
  frameParts.push(draw);
}

/** @type {string | null | undefined} */
let shownServerId;

const navButtons = () => /** @type {HTMLElement[]} */ ([...document.querySelectorAll("#nav button")]);

/** @param {string} name */
export function showPage(name) {
  if (name !== page) clearBanners();
  setPage(name);
  for (const b of navButtons()) {
    if (b.dataset.page === name) {
      b.setAttribute("aria-current", "page");
      el("page-title").textContent = b.textContent;
    } else b.removeAttribute("aria-current");
  }
  for (const p of document.querySelectorAll(".page")) /** @type {HTMLElement} */ (p).hidden = p.id !== `page-${name}`;
  if (state) {
    render();
    pages.get(name)?.enter?.(selected());
  }
}
for (const b of navButtons()) b.addEventListener("click", () => showPage(/** @type {string} */ (b.dataset.page)));

export function render() {
  const s = selected();
  if ((s ? s.id : null) !== shownServerId) {
    shownServerId = s ? s.id : null;
    for (const entry of pages.values()) entry.serverChanged?.(s);
    pages.get(page)?.enter?.(s);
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
  for (const draw of frameParts) draw(s);
  for (const [name, entry] of pages) {
    if (entry.needsServer) showPlaceholder(name, !s && name === page);
    entry.render?.(s);
  }
}

/** @param {string} name @param {boolean} on */
function showPlaceholder(name, on) {
  const section = el(`page-${name}`);
  const placeholder = section.querySelector(".no-server");
  // The page's own cards keep their hidden state; a class hides them all while the placeholder shows.
  section.classList.toggle("without-server", on);
  if (on && !placeholder) section.prepend(h("div", { class: "card empty no-server" }, h("h2", { text: "고른 서버가 없습니다" }), h("p", { text: "서버 목록에서 서버를 고르거나 새 서버를 만드세요." })));
  else if (!on && placeholder) placeholder.remove();
}

/** Reloads the shown page's own data; the refresh calls it after drawing. */
export async function pollPage() {
  const s = selected();
  const poll = pages.get(page)?.poll;
  if (s && poll) await poll(s);
}

/** Whether the shown page is about the chosen server, so the frame shows that server's alerts. */
export function pageNeedsServer() {
  return !!pages.get(page)?.needsServer;
}
