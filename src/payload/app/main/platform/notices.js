"use strict";

// Owns the notices the app gives outside its window, such as a server that stopped for good:
// whoever shows them (the tray icon) takes them over once it exists; before that they go unseen.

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
