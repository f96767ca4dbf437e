"use strict";

// Owns the app's version: a fixed text equal to the manifest's, never read from package.json.

const VERSION = "0.27.0";

module.exports = { VERSION };
