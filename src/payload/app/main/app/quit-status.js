"use strict";

// Owns what a quit under way is waiting for, as the tray and the window tell it ("" while not quitting).

let waitingFor = "";

/** @param {string} text */
function setQuitStatus(text) {
  waitingFor = text;
}

function quitStatus() {
  return waitingFor;
}

module.exports = { setQuitStatus, quitStatus };
