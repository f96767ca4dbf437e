"use strict";

// Owns the work running on each server: a backup, a restore, a version change, a port opening and the like.
// Whether a server may start, stop or take other work is asked here, and quitting waits here:
// cut short, such work leaves a world half copied, or a mapping made after the quit released the others.

const { runtimeOf } = require("./runtimes");

/** @typedef {import("./settings").Server} Server */

/** The kinds of work, by the name the user is told. */
const WORK = Object.freeze({
  backup: "백업",
  restore: "복원",
  versionChange: "버전 바꾸기",
  portOpening: "포트 열기",
  worldImport: "월드 가져오기",
  worldExport: "월드 내보내기",
  serverMove: "서버 옮기기",
  modChange: "모드·플러그인 바꾸기",
  modSetPutBack: "모드 구성 되돌리기",
  // Only waited for on quitting: the server is free meanwhile.
  backupMirror: "백업을 두 번째 위치에 옮기기",
});

/** @type {Map<Promise<unknown>, string>} */
const running = new Map();

/** The work running on the server, by name; "" when none. @param {Server} s */
function workOn(s) {
  return runtimeOf(s.id).busy;
}

/**
 * Runs `work` as the server's work of this kind: the server takes no other meanwhile, and
 * quitting waits for it. Callers refuse first, in their own words, when `workOn` names another.
 * @template T @param {Server} s @param {string} kind @param {() => Promise<T>} work @returns {Promise<T>}
 */
async function runWork(s, kind, work) {
  const rt = runtimeOf(s.id);
  rt.busy = kind;
  try {
    return await quitWaitsFor(kind, work);
  } finally {
    rt.busy = "";
    rt.progress = null;
  }
}

/**
 * Quitting waits for `work`, named `kind`, without claiming the server: a version change
 * spans its own backup, which claims the server first.
 * @template T @param {string} kind @param {() => Promise<T>} work @returns {Promise<T>}
 */
function quitWaitsFor(kind, work) {
  const p = work();
  running.set(p, kind);
  const done = () => running.delete(p);
  p.then(done, done);
  return p;
}

/**
 * A backup of a running server copies its world while saving is off: the save of a stop, or a
 * command that saves or turns saving on, would write the files half copied.
 * @param {Server} s
 */
function refuseWhileBackingUp(s) {
  if (workOn(s) === WORK.backup) throw new Error("지금은 백업 중입니다. 백업이 끝난 뒤 다시 시도하세요.");
}

/** What is under way now, by name. */
function workUnderWay() {
  return [...new Set(running.values())];
}

/** Resolves once nothing is under way, including work started while waiting. */
async function allWorkDone() {
  while (running.size) await Promise.allSettled([...running.keys()]);
}

module.exports = { WORK, workOn, runWork, quitWaitsFor, refuseWhileBackingUp, workUnderWay, allWorkDone };
