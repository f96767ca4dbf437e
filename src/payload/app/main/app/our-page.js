"use strict";

// Owns telling our own page's main frame from anything else: who may call the app's actions and what the page may use.

const path = require("node:path");
const { fileURLToPath } = require("node:url");
const { appFile } = require("../platform/paths");

/** The one permission the page needs: the copy buttons write text through navigator.clipboard. */
const ALLOWED_PERMISSIONS = new Set(["clipboard-sanitized-write"]);

/**
 * Whether the URL shows our index.html. Compared as paths, not URL texts: the page's URL is
 * Chromium's spelling of the path (letter case of the drive, escapes of Korean folder names),
 * Windows' is case-blind.
 * @param {string | undefined} pageUrl
 */
function isOurPageUrl(pageUrl) {
  let page;
  try {
    const url = new URL(pageUrl ?? "");
    url.hash = "";
    url.search = "";
    page = fileURLToPath(url);
  } catch {
    return false;
  }
  const ours = appFile("index.html");
  return process.platform === "win32" ? path.resolve(page).toLowerCase() === path.resolve(ours).toLowerCase() : path.resolve(page) === ours;
}

/**
 * Whether `frame` is the main frame of `ours`, showing our page. Electron may hand out a new
 * wrapper object for the same frame, so the frame is known by its process and routing ids.
 * @param {Electron.WebContents} ours
 * @param {Electron.WebContents | null | undefined} sender
 * @param {Electron.WebFrameMain | null | undefined} frame
 */
function isOurMainFrame(ours, sender, frame) {
  if (!sender || sender.id !== ours.id || !frame || frame.parent) return false;
  const main = ours.mainFrame;
  if (!main || frame.processId !== main.processId || frame.routingId !== main.routingId) return false;
  return isOurPageUrl(frame.url);
}

/**
 * Everything is refused but what ALLOWED_PERMISSIONS names, and that only to our page's main frame.
 * `ourContents` gives the window's contents, or null while there is none.
 * @param {Electron.Session} session
 * @param {() => Electron.WebContents | null} ourContents
 */
function limitPermissions(session, ourContents) {
  /** @param {Electron.WebContents | null} contents @param {string} permission @param {{ isMainFrame: boolean, requestingUrl?: string }} details */
  const allowed = (contents, permission, details) => {
    const ours = ourContents();
    return !!ours && !!contents && contents.id === ours.id && ALLOWED_PERMISSIONS.has(permission) && details.isMainFrame === true && isOurPageUrl(details.requestingUrl);
  };
  session.setPermissionRequestHandler((contents, permission, callback, details) => callback(allowed(contents, permission, details)));
  session.setPermissionCheckHandler((contents, permission, _origin, details) => allowed(contents, permission, details));
}

module.exports = { isOurMainFrame, limitPermissions };
