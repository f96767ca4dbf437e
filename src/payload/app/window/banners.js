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

/** @type {((answer: number) => void) | null} */
let modalDone = null;

/**
 * Asks with one or two ways on; gives the index of the one taken, or -1 for cancel.
 * @param {string} title @param {string} text @param {[string] | [string, string]} choices @param {boolean} [danger]
 * @returns {Promise<number>}
 */
export function chooseBox(title, text, choices, danger = false) {
  el("modal-title").textContent = title;
  el("modal-text").textContent = text;
  const okButton = buttonEl("modal-ok");
  okButton.textContent = choices[0];
  okButton.className = danger ? "danger" : "primary";
  const altButton = buttonEl("modal-alt");
  altButton.textContent = choices[1] || "";
  altButton.hidden = choices.length < 2;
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

/**
 * @param {string} title @param {string} text @param {string} [ok] @param {boolean} [danger]
 * @returns {Promise<boolean>}
 */
export async function confirmBox(title, text, ok = "확인", danger = false) {
  return (await chooseBox(title, text, [ok], danger)) === 0;
}

el("modal-ok").addEventListener("click", () => modalDone && modalDone(0));
el("modal-alt").addEventListener("click", () => modalDone && modalDone(1));
el("modal-cancel").addEventListener("click", () => modalDone && modalDone(-1));
document.addEventListener("keydown", (e) => {
  if (e.key === "Escape" && modalDone) modalDone(-1);
});
