"use strict";

// Owns asking the user which zip file a world comes in from or goes out to, and which modpack to import.

const { dialog } = require("electron");
const { dialogParent } = require("./main-window");

const ZIP = { name: "zip", extensions: ["zip"] };

/** @returns {Promise<string | null>} null when cancelled */
async function pickZipToOpen() {
  const options = { title: "가져올 월드(zip) 고르기", properties: /** @type {"openFile"[]} */ (["openFile"]), filters: [ZIP] };
  const parent = dialogParent();
  const r = parent ? await dialog.showOpenDialog(parent, options) : await dialog.showOpenDialog(options);
  return r.canceled || !r.filePaths[0] ? null : r.filePaths[0];
}

/** @returns {Promise<string | null>} null when cancelled */
async function pickModpackToOpen() {
  const options = { title: "가져올 모드팩(.mrpack) 고르기", properties: /** @type {"openFile"[]} */ (["openFile"]), filters: [{ name: "Modrinth 모드팩", extensions: ["mrpack"] }] };
  const parent = dialogParent();
  const r = parent ? await dialog.showOpenDialog(parent, options) : await dialog.showOpenDialog(options);
  return r.canceled || !r.filePaths[0] ? null : r.filePaths[0];
}

/** Windows asks before an existing file is replaced. @param {string} defaultPath @returns {Promise<string | null>} null when cancelled */
async function pickZipToSave(defaultPath) {
  const options = { title: "월드를 zip으로 내보내기", defaultPath, filters: [ZIP] };
  const parent = dialogParent();
  const r = parent ? await dialog.showSaveDialog(parent, options) : await dialog.showSaveDialog(options);
  return r.canceled || !r.filePath ? null : r.filePath;
}

module.exports = { pickZipToOpen, pickZipToSave, pickModpackToOpen };
