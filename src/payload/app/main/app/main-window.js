"use strict";

// Owns the app's one window: creating it with the installed preload, showing it, the console relay, and its dialogs.

const path = require("node:path");
const { fileURLToPath } = require("node:url");
const { app, BrowserWindow, Menu, dialog } = require("electron");
const { appFile } = require("../platform/paths");
const { startupFailure, reportReady } = require("./startup-report");
const { settings } = require("../servers/settings");
const { consoleLines } = require("../servers/runtimes");
const { followLink } = require("./outside-links");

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
 * The page asks for nothing: no camera, notifications, clipboard reads or the like.
 * @param {Electron.Session} session
 */
function refusePermissions(session) {
  session.setPermissionRequestHandler((_webContents, _permission, callback) => callback(false));
  session.setPermissionCheckHandler(() => false);
}

/**
 * hidden: started at sign-in, the window waits in the tray until the user opens it.
 * @param {{ hidden?: boolean, onQuerySessionEnd?: (event: Electron.WindowSessionEndEvent) => void, onSessionEnd?: () => void }} [hooks]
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
  refusePermissions(wc.session);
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
  if (!mainWindow || mainWindow.isDestroyed() || event.sender !== mainWindow.webContents) return false;
  const frame = event.senderFrame;
  if (!frame || frame !== mainWindow.webContents.mainFrame) return false;
  // Compared as paths, not URL texts: the page's URL is Chromium's spelling of the path
  // (letter case of the drive, escapes of Korean folder names), Windows' is case-blind.
  let page;
  try {
    const url = new URL(frame.url);
    url.hash = "";
    url.search = "";
    page = fileURLToPath(url);
  } catch {
    return false;
  }
  const ours = appFile("index.html");
  return process.platform === "win32" ? path.resolve(page).toLowerCase() === path.resolve(ours).toLowerCase() : path.resolve(page) === ours;
}

/** The console of the server the window shows goes there line by line. */
function relayConsole() {
  consoleLines.on("line", (/** @type {string} */ id, /** @type {string} */ line) => {
    if (settings.selectedId === id && mainWindow && !mainWindow.isDestroyed()) mainWindow.webContents.send("log", line);
  });
}

/** The window a dialog belongs to; none while it is hidden in the tray, so the dialog shows on its own. */
function dialogParent() {
  return mainWindow && !mainWindow.isDestroyed() && mainWindow.isVisible() ? mainWindow : null;
}

/** @param {string} title */
function setWindowTitle(title) {
  if (mainWindow && !mainWindow.isDestroyed()) mainWindow.setTitle(title);
}

async function pickJavaProgram() {
  const options = { title: "Java 프로그램 고르기", properties: /** @type {"openFile"[]} */ (["openFile"]), filters: [{ name: "Java", extensions: ["exe"] }] };
  const r = mainWindow ? await dialog.showOpenDialog(mainWindow, options) : await dialog.showOpenDialog(options);
  return r.canceled || !r.filePaths[0] ? null : r.filePaths[0];
}

module.exports = { createWindow, showWindow, reportWindowReady, allowClose, isFromOurWindow, relayConsole, pickJavaProgram, dialogParent, setWindowTitle };
