// Owns the error and information banners and the confirmation box.

import { el, buttonEl } from "./dom.js";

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

/** @type {((ok: boolean) => void) | null} */
let modalDone = null;

/**
 * @param {string} title @param {string} text @param {string} [ok] @param {boolean} [danger]
 * @returns {Promise<boolean>}
 */
export function confirmBox(title, text, ok = "확인", danger = false) {
  el("modal-title").textContent = title;
  el("modal-text").textContent = text;
  const okButton = buttonEl("modal-ok");
  okButton.textContent = ok;
  okButton.className = danger ? "danger" : "primary";
  el("modal").hidden = false;
  okButton.focus();
  return new Promise((resolve) => {
    modalDone = (answer) => {
      el("modal").hidden = true;
      modalDone = null;
      resolve(answer);
    };
  });
}

el("modal-ok").addEventListener("click", () => modalDone && modalDone(true));
el("modal-cancel").addEventListener("click", () => modalDone && modalDone(false));
document.addEventListener("keydown", (e) => {
  if (e.key === "Escape" && modalDone) modalDone(false);
});
