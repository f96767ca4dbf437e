"use strict";

// Owns asking the user which zip file a world comes in from or goes out to, and which modpack to import.

const { pickPath, pickSavePath } = require("../platform/dialogs");

const ZIP = { name: "zip", extensions: ["zip"] };

/** @returns {Promise<string | null>} null when cancelled */
function pickZipToOpen() {
  return pickPath({ title: "가져올 월드(zip) 고르기", properties: ["openFile"], filters: [ZIP] });
}

/** @returns {Promise<string | null>} null when cancelled */
function pickModpackToOpen() {
  return pickPath({ title: "가져올 모드팩(.mrpack) 고르기", properties: ["openFile"], filters: [{ name: "Modrinth 모드팩", extensions: ["mrpack"] }] });
}

/** Windows asks before an existing file is replaced. @param {string} defaultPath @returns {Promise<string | null>} null when cancelled */
function pickZipToSave(defaultPath) {
  return pickSavePath({ title: "월드를 zip으로 내보내기", defaultPath, filters: [ZIP] });
}

module.exports = { pickZipToOpen, pickZipToSave, pickModpackToOpen };
