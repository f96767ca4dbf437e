"use strict";

// Owns the start-up reports: the marker file the updater watches and the error box of a failed start.

const fs = require("node:fs");
const { app, dialog } = require("electron");
const { asText } = require("../platform/error-text");
const { VERSION } = require("../platform/version");

const ERROR_CAPTION = "Wrenbarrow 시작 오류";
const MARKER_LIMIT = 2000;

const markerPath = process.env.WRENBARROW_STARTUP_MARKER || "";
let setUpDone = false;

/** @param {string} text */
function cutDetail(text) {
  if (text.length <= MARKER_LIMIT) return text;
  let end = MARKER_LIMIT;
  const last = text.charCodeAt(end - 1);
  // Half a surrogate pair cannot be written as UTF-8; drop it rather than write U+FFFD.
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return text.slice(0, end);
}

/** @param {string} status @param {unknown} detail */
function report(status, detail) {
  if (!markerPath) return;
  try {
    fs.writeFileSync(markerPath, status + "\n" + cutDetail(asText(detail)));
  } catch {
    // The updater times out on its own when the report is lost.
  }
}

function reportReady() {
  report("READY", VERSION);
}

/** @param {unknown} failure */
function startupFailure(failure) {
  const f = /** @type {any} */ (failure);
  const hasStack = f !== null && typeof f === "object" && typeof f.stack === "string" && f.stack !== "";
  report("ERROR", hasStack ? f.stack : asText(failure));
  const hasMessage = f !== null && typeof f === "object" && typeof f.message === "string" && f.message !== "";
  try {
    dialog.showErrorBox(ERROR_CAPTION, hasMessage ? f.message : asText(failure));
  } catch {
    // Nothing else is left to tell the user with.
  }
  if (!setUpDone) app.exit(1);
}

/** Wired before anything else can fail, and kept for the whole life of the process. */
function reportUnhandledFailures() {
  process.on("uncaughtException", startupFailure);
  process.on("unhandledRejection", startupFailure);
}

function markSetUpDone() {
  setUpDone = true;
}

module.exports = { cutDetail, reportReady, startupFailure, reportUnhandledFailures, markSetUpDone };
