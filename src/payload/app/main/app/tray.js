"use strict";

// Owns the icon in the notification area, its menu and its notices.

const { app, Tray, Menu, nativeImage } = require("electron");
const { appFile } = require("../platform/paths");
const { showNoticesWith } = require("../platform/balloons");

/** @type {Electron.Tray | null} */
let tray = null;
/** @type {{ showWindow: () => void, quit: () => void }} */
let actions = { showWindow: () => {}, quit: () => app.quit() };
// Once quitting, the menu says what it waits for and no longer changes.
let waiting = false;

/** @param {Electron.MenuItemConstructorOptions[]} serverItems */
function setServerItems(serverItems) {
  if (!tray || tray.isDestroyed() || waiting) return;
  tray.setContextMenu(
    Menu.buildFromTemplate([
      { label: "Wrenbarrow 열기", click: actions.showWindow },
      { type: "separator" },
      ...serverItems,
      ...(serverItems.length ? [{ type: /** @type {const} */ ("separator") }] : []),
      { label: "종료", click: actions.quit },
    ]),
  );
}

/** @param {() => void} showWindow @param {() => void} [quit] what 종료 does; asks first when servers run */
function createTray(showWindow, quit = () => app.quit()) {
  tray = new Tray(nativeImage.createFromPath(appFile("tray.png")));
  actions = { showWindow, quit };
  tray.setToolTip("Wrenbarrow");
  setServerItems([]);
  tray.on("click", showWindow);
  showNoticesWith(notify);
  if (process.platform === "win32") {
    const t = tray;
    app
      .getFileIcon(process.execPath, { size: "large" })
      .then((icon) => {
        if (!icon.isEmpty() && !t.isDestroyed()) t.setImage(icon);
      })
      .catch(() => {});
  }
}

/** Shows in the tray what quitting waits for; the menu no longer offers to quit again. */
/** @param {string} text @param {() => void} showWindow */
function showWaiting(text, showWindow) {
  if (!tray || tray.isDestroyed()) return;
  waiting = true;
  tray.setToolTip(`Wrenbarrow - ${text}`);
  tray.setContextMenu(
    Menu.buildFromTemplate([
      { label: text, enabled: false },
      { type: "separator" },
      { label: "Wrenbarrow 열기", click: showWindow },
    ]),
  );
}

/**
 * A notice from the tray icon; Windows shows it as a balloon, other systems have none.
 * @param {string} title @param {string} content @param {"info" | "warning"} [iconType]
 */
function notify(title, content, iconType = "warning") {
  if (tray && !tray.isDestroyed() && typeof tray.displayBalloon === "function") tray.displayBalloon({ title, content, iconType });
}

function removeTray() {
  if (tray && !tray.isDestroyed()) tray.destroy();
}

module.exports = { createTray, setServerItems, showWaiting, removeTray };
