// Owns the error and information banners and the confirmation box.

import { el, buttonEl } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";

/** @param {string} text */
export function showError(text) {
  el("error-text").textContent = text;
  el("error").hidden = false;
  el("info").hidden = true;
}

/** @param {string} text */
export function showInfo(text) {
  el("info-text").textContent = text;
  el("info").hidden = false;
  el("error").hidden = true;
}

export function clearBanners() {
  el("error").hidden = true;
  el("info").hidden = true;
}

el("error-close").addEventListener("click", () => (el("error").hidden = true));
el("info-close").addEventListener("click", () => (el("info").hidden = true));

/** @type {((answer: number) => void) | null} */
let modalDone = null;
/** @type {{ url: string } | null} */
let modalLink = null;

/**
 * Asks with one or two ways on; gives the index of the one taken, or -1 for cancel. A destructive
 * question starts with Cancel focused, so a stray Enter keeps things as they are.
 * @param {string} title @param {string} text @param {[string] | [string, string]} choices @param {boolean} [danger]
 * @param {{ text: string, url: string }} [link] a page the user may want to read first, opened in the browser
 * @returns {Promise<number>}
 */
export function chooseBox(title, text, choices, danger = false, link) {
  el("modal-title").textContent = title;
  el("modal-text").textContent = text;
  modalLink = link || null;
  el("modal-link").hidden = !link;
  el("modal-link-open").textContent = link ? link.text : "";
  const okButton = buttonEl("modal-ok");
  okButton.textContent = choices[0];
  okButton.className = danger ? "danger" : "primary";
  const altButton = buttonEl("modal-alt");
  altButton.textContent = choices[1] || "";
  altButton.hidden = choices.length < 2;
  const before = document.activeElement;
  // The page behind can be neither clicked nor reached by Tab while the box asks.
  for (const part of document.querySelectorAll("body > aside, body > main")) part.setAttribute("inert", "");
  el("modal").hidden = false;
  (danger ? buttonEl("modal-cancel") : okButton).focus();
  return new Promise((resolve) => {
    modalDone = (answer) => {
      el("modal").hidden = true;
      for (const part of document.querySelectorAll("body > aside, body > main")) part.removeAttribute("inert");
      modalDone = null;
      if (before instanceof HTMLElement && before.isConnected) before.focus();
      resolve(answer);
    };
  });
}

/**
 * Asks before an action.
 * @param {string} title @param {string} text @param {string} [ok] @param {boolean} [danger]
 * @param {{ text: string, url: string }} [link]
 * @returns {Promise<boolean>}
 */
export async function confirmBox(title, text, ok = "확인", danger = false, link) {
  return (await chooseBox(title, text, [ok], danger, link)) === 0;
}

el("modal-ok").addEventListener("click", () => modalDone && modalDone(0));
el("modal-alt").addEventListener("click", () => modalDone && modalDone(1));
el("modal-cancel").addEventListener("click", () => modalDone && modalDone(-1));
el("modal-link-open").addEventListener("click", () => {
  if (modalLink) bridge.call("openExternal", { url: modalLink.url }).catch((err) => showError(messageOf(err)));
});
document.addEventListener("keydown", (e) => {
  if (!modalDone) return;
  if (e.key === "Escape") {
    e.preventDefault();
    modalDone(-1);
  } else if (e.key === "Tab") {
    // Tab and Shift+Tab go round the box's own buttons.
    const stops = /** @type {HTMLElement[]} */ ([...el("modal").querySelectorAll("button")].filter((b) => b.getClientRects().length > 0));
    const at = stops.indexOf(/** @type {HTMLElement} */ (document.activeElement));
    const step = e.shiftKey ? -1 : 1;
    e.preventDefault();
    stops[at < 0 ? (step > 0 ? 0 : stops.length - 1) : (at + step + stops.length) % stops.length].focus();
  }
});
