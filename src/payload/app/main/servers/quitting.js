"use strict";

// Owns whether the app is quitting: from then on nothing new starts on a server, since quitting
// waits only for what was under way when it began.

let quitting = false;

function markQuitting() {
  quitting = true;
}

function isQuitting() {
  return quitting;
}

function refuseWhileQuitting() {
  if (quitting) throw new Error("Wrenbarrow를 끝내는 중이라 새 작업을 시작하지 않습니다.");
}

module.exports = { markQuitting, isQuitting, refuseWhileQuitting };
