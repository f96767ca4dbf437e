"use strict";

// Owns the app's one window: creating it with the installed preload, showing it, telling its page's calls from others, and parenting dialogs.

const { app, BrowserWindow, Menu } = require("electron");
const { appFile } = require("../platform/paths");
const { startupFailure, reportReady } = require("./startup-report");
const { followLink } = require("./outside-links");
const { isOurMainFrame, limitPermissions } = require("./our-page");
const { offerEditMenu } = require("./edit-menu");

/** @type {Electron.BrowserWindow | null} */
let mainWindow = null;
// Closing only hides the window until the app quits.
let closeAllowed = false;
let readyReported = false;
// Started at sign-in: the app waits in the tray until the user opens it.
let startsHidden = false;

function showWindow() {
  if (!mainWindow || mainWindow.isDestroyed()) return;
  if (mainWindow.webContents.isCrashed()) mainWindow.reload();
  if (mainWindow.isMinimized()) mainWindow.restore();
  mainWindow.show();
  mainWindow.focus();
}

/**
 * Started from our own files, as installed, rather than by a developer's
 * "electron ." (the default app): Electron's isPackaged is false for an
 * installation that runs electron.exe on resources\app.
 */
function runsAsInstalled() {
  return app.isPackaged || !process.defaultApp;
}

/**
 * hidden: started at sign-in, the window waits in the tray until the user opens it.
 * @param {{ hidden?: boolean, onQuerySessionEnd?: (event: Electron.WindowSessionEndEvent) => void, onSessionEnd?: () => void, onClosedToTray?: () => void }} [hooks]
 */
function createWindow(hooks = {}) {
  startsHidden = hooks.hidden === true;
  // Without a menu there are no Reload or developer-tools keys either.
  if (runsAsInstalled()) Menu.setApplicationMenu(null);
  const win = new BrowserWindow({
    width: 1280,
    height: 800,
    minWidth: 980,
    minHeight: 620,
    show: false,
    title: "Wrenbarrow",
    backgroundColor: "#f3f5f7",
    autoHideMenuBar: true,
    webPreferences: {
      preload: appFile("preload.js"),
      contextIsolation: true,
      nodeIntegration: false,
      sandbox: true,
    },
  });
  mainWindow = win;
  const wc = win.webContents;
  limitPermissions(wc.session, () => (mainWindow && !mainWindow.isDestroyed() ? mainWindow.webContents : null));
  offerEditMenu(wc);
  // Windows is logging off or shutting down: it sends no before-quit, and quitting would not run to its end.
  if (hooks.onQuerySessionEnd) win.on("query-session-end", hooks.onQuerySessionEnd);
  if (hooks.onSessionEnd) win.on("session-end", hooks.onSessionEnd);
  wc.on("preload-error", (_event, _preloadPath, error) => startupFailure(error));
  wc.on("render-process-gone", (_event, details) => startupFailure("화면 프로세스 종료: " + details.reason));
  wc.on("did-fail-load", (_event, code, description, _url, isMainFrame) => {
    if (isMainFrame && code !== -3) startupFailure(description);
  });
  wc.setWindowOpenHandler(({ url }) => {
    followLink(url);
    return { action: "deny" };
  });
  wc.on("will-navigate", (event, url) => {
    event.preventDefault();
    followLink(url);
  });
  win.once("ready-to-show", () => {
    if (!startsHidden) showPastLauncherOverride(win);
  });
  win.on("close", (event) => {
    if (!closeAllowed) {
      event.preventDefault();
      win.hide();
      if (hooks.onClosedToTray) hooks.onClosedToTray();
    }
  });
  win.on("closed", () => {
    if (mainWindow === win) mainWindow = null;
  });
  win.loadFile(appFile("index.html")).catch(startupFailure);
}

/**
 * A launcher that starts us with a show command (SW_HIDE from an updater, for one)
 * has Windows apply it to our first show of the main window, once per process.
 * @param {Electron.BrowserWindow} win
 */
function showPastLauncherOverride(win) {
  win.show();
  if (!win.isVisible()) win.show();
}

/** The page has shown real data; the report says the user can see it, so a window never seen is shown first. */
function reportWindowReady() {
  if (!readyReported && !startsHidden && mainWindow && !mainWindow.isDestroyed() && !mainWindow.isVisible()) showPastLauncherOverride(mainWindow);
  readyReported = true;
  reportReady();
  return true;
}

/** From now on closing the window closes it; the app is quitting. */
function allowClose() {
  closeAllowed = true;
}

/**
 * Only our own page may drive the app: its main frame, showing index.html, not a
 * frame inside it nor a page it was navigated to.
 * @param {Electron.IpcMainInvokeEvent} event
 */
function isFromOurWindow(event) {
  return !!mainWindow && !mainWindow.isDestroyed() && isOurMainFrame(mainWindow.webContents, event.sender, event.senderFrame);
}

/** The window's contents while the user can see them; null while hidden in the tray or minimized. */
function shownContents() {
  return mainWindow && !mainWindow.isDestroyed() && mainWindow.isVisible() && !mainWindow.isMinimized() ? mainWindow.webContents : null;
}

/** The window a dialog belongs to; none while it is hidden in the tray, so the dialog shows on its own. */
function dialogParent() {
  return mainWindow && !mainWindow.isDestroyed() && mainWindow.isVisible() ? mainWindow : null;
}

/** @param {string} title */
function setWindowTitle(title) {
  if (mainWindow && !mainWindow.isDestroyed()) mainWindow.setTitle(title);
}

module.exports = { createWindow, showWindow, reportWindowReady, allowClose, isFromOurWindow, shownContents, dialogParent, setWindowTitle };
