"use strict";

// Owns how the main process asks the user: a dialog over the app's window while it shows, on its
// own otherwise. The window belongs to the app, which hands it in once it has one.

const { dialog } = require("electron");

/** @type {() => Electron.BrowserWindow | null} */
let parentWindow = () => null;

/** @param {() => Electron.BrowserWindow | null} windowOf */
function dialogsOver(windowOf) {
  parentWindow = windowOf;
}

/** @param {Electron.MessageBoxOptions} options */
function askUser(options) {
  const parent = parentWindow();
  return parent ? dialog.showMessageBox(parent, options) : dialog.showMessageBox(options);
}

/** Windows' own file or folder picker; the path chosen, or null. @param {Electron.OpenDialogOptions} options */
async function pickPath(options) {
  const parent = parentWindow();
  const r = parent ? await dialog.showOpenDialog(parent, options) : await dialog.showOpenDialog(options);
  return r.canceled || !r.filePaths[0] ? null : r.filePaths[0];
}

/** Where to save, Windows asking before an existing file is replaced; null when cancelled. @param {Electron.SaveDialogOptions} options */
async function pickSavePath(options) {
  const parent = parentWindow();
  const r = parent ? await dialog.showSaveDialog(parent, options) : await dialog.showSaveDialog(options);
  return r.canceled || !r.filePath ? null : r.filePath;
}

module.exports = { dialogsOver, askUser, pickPath, pickSavePath };
