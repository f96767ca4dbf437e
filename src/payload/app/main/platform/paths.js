"use strict";

// Owns where things lie: the user's folders, the settings file and the app's own shipped files.

const path = require("node:path");
const os = require("node:os");
const { app } = require("electron");
const { syncRootOf } = require("./synced-folders");

/** How the name of the folder a version change downloads into, inside the server's folder, begins; that folder is never part of the server. */
const DOWNLOAD_PREFIX = ".wrenbarrow-";

function documentsRoot() {
  return path.join(app.getPath("documents"), "Wrenbarrow");
}

/** Where the backups of servers made before servers could live elsewhere are. */
function backupsRoot() {
  return path.join(documentsRoot(), "backups");
}

/** A folder of the user's own that no sync client keeps: C:\Users\<name>\Wrenbarrow. */
function localRoot() {
  return path.join(os.homedir(), "Wrenbarrow");
}

/** Where new servers go: Documents\Wrenbarrow, unless a sync client keeps Documents. */
function serversRoot() {
  return syncRootOf(documentsRoot()) ? localRoot() : documentsRoot();
}

function dataRoot() {
  const local = process.env.LOCALAPPDATA || path.join(os.homedir(), "AppData", "Local");
  return path.join(local, "Wrenbarrow");
}

function settingsFile() {
  return path.join(app.getPath("userData"), "settings.json");
}

/**
 * A file shipped beside main.js. The modules are bundled into main.js, so the
 * bundle's folder is the app's folder.
 * @param {string} name
 */
function appFile(name) {
  return path.join(__dirname, name);
}

/**
 * Where a file packed into the app's archive (app.asar) lies for other programs:
 * the installer build keeps the programs we start beside it, in app.asar.unpacked.
 * @param {string} file
 */
function outsideArchive(file) {
  return file.replace(/([\\/])app\.asar(?=[\\/])/, "$1app.asar.unpacked");
}

/** A shipped file that another program (Windows, the script host) opens. @param {string} name */
function unpackedAppFile(name) {
  return outsideArchive(appFile(name));
}

module.exports = { DOWNLOAD_PREFIX, documentsRoot, backupsRoot, localRoot, serversRoot, dataRoot, settingsFile, appFile, outsideArchive, unpackedAppFile };
