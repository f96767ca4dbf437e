"use strict";

// Owns the starts that follow a change of mods: the game's "Done" line proves the change, and an
// end before it leaves the offer to put the set kept before the change back, naming the mod that
// the crash report or the loader's log blames, with no crash restart trying the same mods again.

const fsp = require("node:fs/promises");
const path = require("node:path");
const { serverEvents, consoleLines, appendLog, dismissNotice } = require("../servers/runtimes");
const { tellUser } = require("../notices/notifications");
const { untriedSet, markTried, putBackModSet } = require("./mod-undo");
const { suspectsInReport, suspectInLogLine, fewDistinct } = require("./crash-suspect");

/** @typedef {import("../servers/settings").Server} Server */
/** @typedef {{ set: string, description: string, suspects: string[] }} UndoOffer */

// A report's head names the suspects; the rest is the stack and the system's details.
const REPORT_HEAD_BYTES = 256 * 1024;
// File times on some drives are kept to two seconds.
const CLOCK_SLACK_MS = 2000;

/** @type {Map<string, UndoOffer>} */
const offers = new Map();
/** What the starts under watch began at and the mods their lines blamed, by server id. @type {Map<string, { since: number, blamed: string[] }>} */
const watched = new Map();

/** @param {Server} s @param {{ unrequested: boolean, cameUp: boolean }} end */
function failedAfterChange(s, end) {
  return end.unrequested && !end.cameUp && untriedSet(s) !== null;
}

/**
 * The newest crash report the game wrote since `since`, its head only, or "" when there is none.
 * @param {Server} s @param {number} since
 */
async function crashReportSince(s, since) {
  const dir = path.join(s.folder, "crash-reports");
  let newest = { file: "", at: 0 };
  for (const name of await fsp.readdir(dir).catch(() => [])) {
    if (!name.endsWith(".txt")) continue;
    const st = await fsp.stat(path.join(dir, name)).catch(() => null);
    if (st && st.isFile() && st.mtimeMs >= since - CLOCK_SLACK_MS && st.mtimeMs > newest.at) newest = { file: path.join(dir, name), at: st.mtimeMs };
  }
  if (!newest.file) return "";
  const fh = await fsp.open(newest.file, "r");
  try {
    const buf = Buffer.alloc(REPORT_HEAD_BYTES);
    const { bytesRead } = await fh.read(buf, 0, buf.length, 0);
    return buf.subarray(0, bytesRead).toString("utf8");
  } finally {
    await fh.close();
  }
}

/** @param {Server} s @param {{ unrequested: boolean, cameUp: boolean }} end */
async function offerPutBack(s, end) {
  const start = watched.get(s.id);
  watched.delete(s.id);
  const set = untriedSet(s);
  if (!set || !failedAfterChange(s, end)) return;
  const offer = { set: set.name, description: set.info.description, suspects: /** @type {string[]} */ ([]) };
  offers.set(s.id, offer);
  if (start) {
    const report = await crashReportSince(s, start.since).catch(() => "");
    const inReport = report ? suspectsInReport(report) : [];
    offer.suspects = inReport.length ? inReport : fewDistinct(start.blamed);
  }
  const blamed = offer.suspects.length ? ` 충돌 보고서가 가리키는 모드: ${offer.suspects.join(", ")}.` : "";
  appendLog(s, `[Wrenbarrow] 모드를 바꾼 뒤 서버가 시작을 마치지 못하고 꺼져 자동으로 다시 시작하지 않았습니다.${blamed}`);
  tellUser("crashed", `'${s.name}' 서버가 시작을 마치지 못했습니다`, `모드를 바꾼 뒤 시작하다 꺼졌습니다.${blamed} 창에서 바꾸기 전 모드 구성으로 되돌릴 수 있습니다.`);
}

/** @param {Server} s */
function undoOfferOf(s) {
  return offers.get(s.id) ?? null;
}

/** Puts back the set the standing offer names. @param {Server} s */
async function putBackOffered(s) {
  const offer = offers.get(s.id);
  if (!offer) throw new Error("되돌릴 모드 구성이 없습니다.");
  const result = await putBackModSet(s, offer.set);
  offers.delete(s.id);
  dismissNotice(s);
  return result;
}

/** The user read the offer and keeps the mods as they are. @param {Server} s */
function dismissUndoOffer(s) {
  offers.delete(s.id);
  return dismissNotice(s);
}

function watchStartsAfterChange() {
  serverEvents.on("started", (/** @type {Server} */ s) => {
    offers.delete(s.id);
    if (untriedSet(s)) watched.set(s.id, { since: Date.now(), blamed: [] });
    else watched.delete(s.id);
  });
  consoleLines.on("line", (/** @type {string} */ id, /** @type {string} */ line) => {
    const start = watched.get(id);
    const blamed = start && start.blamed.length < 10 ? suspectInLogLine(line) : null;
    if (blamed) start?.blamed.push(blamed);
  });
  serverEvents.on("running", (/** @type {Server} */ s) => {
    watched.delete(s.id);
    markTried(s);
  });
  serverEvents.on("ended", (/** @type {Server} */ s, /** @type {{ unrequested: boolean, cameUp: boolean }} */ end) => {
    offerPutBack(s, end).catch(() => {});
  });
}

module.exports = { watchStartsAfterChange, failedAfterChange, undoOfferOf, putBackOffered, dismissUndoOffer };
