"use strict";

// Wrenbarrow main process: keeps the list of servers, runs them, and answers the window.
// Only module namespaces are named here: in the bundle this file's names share the top
// scope, and a name taken here would rename a function of the same name elsewhere.

const startupReport = require("./app/startup-report");
// Before anything else can fail.
startupReport.reportUnhandledFailures();
require("./app/life-cycle").startApp();

module.exports = { limits: require("./platform/limits").limits };
