"use strict";

// Owns the notices the app gives outside its window, such as a server that stopped for good:
// whoever shows them (the tray icon) takes them over once it exists; before that they go unseen.

/** @type {(title: string, content: string) => void} */
let show = () => {};

/** @param {string} title @param {string} content */
function notify(title, content) {
  show(title, content);
}

/** @param {(title: string, content: string) => void} shower */
function showNoticesWith(shower) {
  show = shower;
}

module.exports = { notify, showNoticesWith };
