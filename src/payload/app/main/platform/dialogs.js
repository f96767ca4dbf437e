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
function messageBox(options) {
  const parent = parentWindow();
  return parent ? dialog.showMessageBox(parent, options) : dialog.showMessageBox(options);
}

/** @param {Electron.OpenDialogOptions} options */
function openDialog(options) {
  const parent = parentWindow();
  return parent ? dialog.showOpenDialog(parent, options) : dialog.showOpenDialog(options);
}

module.exports = { dialogsOver, messageBox, openDialog };
