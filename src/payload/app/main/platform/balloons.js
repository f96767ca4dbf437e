"use strict";

// Owns the short notices shown from the notification area, such as a server that stopped for good:
// the tray icon shows them once it exists; before that they go unseen.

/** @typedef {(title: string, content: string, iconType?: "info" | "warning") => void} Shower */

/** @type {Shower} */
let show = () => {};

/** @param {string} title @param {string} content @param {"info" | "warning"} [iconType] */
function notify(title, content, iconType) {
  show(title, content, iconType);
}

/** @param {Shower} shower */
function showNoticesWith(shower) {
  show = shower;
}

module.exports = { notify, showNoticesWith };
