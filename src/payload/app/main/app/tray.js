"use strict";

// Owns the icon in the notification area and its menu.

const { app, Tray, Menu, nativeImage } = require("electron");
const { appFile } = require("../platform/paths");
const { showNoticesWith } = require("../platform/notices");

/** @type {Electron.Tray | null} */
let tray = null;

/** @param {() => void} showWindow */
function createTray(showWindow) {
  tray = new Tray(nativeImage.createFromPath(appFile("tray.png")));
  tray.setToolTip("Wrenbarrow");
  tray.setContextMenu(
    Menu.buildFromTemplate([
      { label: "Wrenbarrow 열기", click: showWindow },
      { type: "separator" },
      { label: "종료", click: () => app.quit() },
    ]),
  );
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
  tray.setToolTip(`Wrenbarrow - ${text}`);
  tray.setContextMenu(
    Menu.buildFromTemplate([
      { label: text, enabled: false },
      { type: "separator" },
      { label: "Wrenbarrow 열기", click: showWindow },
    ]),
  );
}

/** A notice from the tray icon; Windows shows it as a balloon, other systems have none. @param {string} title @param {string} content */
function notify(title, content) {
  if (tray && !tray.isDestroyed() && typeof tray.displayBalloon === "function") tray.displayBalloon({ title, content, iconType: "warning" });
}

function removeTray() {
  if (tray && !tray.isDestroyed()) tray.destroy();
}

module.exports = { createTray, showWaiting, removeTray };
