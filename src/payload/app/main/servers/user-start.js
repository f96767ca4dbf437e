"use strict";

// Owns a start the user asked for: when another server of the list runs on its port, the window is
// told which one, with a free port to offer instead, so it can stop that server or move this one.

const { serverPort } = require("./properties");
const { startServer } = require("./server-process");
const { portHolder, freeGamePort } = require("./server-ports");

/** @typedef {import("./settings").Server} Server */

/** @param {Server} s */
function startFromWindow(s) {
  const port = serverPort(s);
  const holder = portHolder(s, port);
  if (holder) return { started: false, port, portHeldBy: { id: holder.id, name: holder.name }, freePort: freeGamePort() };
  startServer(s);
  return { started: true };
}

module.exports = { startFromWindow };
