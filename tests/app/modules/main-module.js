"use strict";

// Loads one module of the app's main process from its source, with the Electron stand-in in place.

const path = require("node:path");
require("../standin/load");

const SOURCES = path.join(__dirname, "..", "..", "..", "src", "payload", "app", "main");

/** @param {string} name */
function mainModule(name) {
  return require(path.join(SOURCES, name));
}

module.exports = { mainModule };
