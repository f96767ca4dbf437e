"use strict";

// Owns a start the user asked for: when another server of the list runs on its port, the window is
// told which one, with a free port to offer instead, so it can stop that server or move this one;
// otherwise the remote console's question comes first, once. A sleeping server wakes.

const { serverPort } = require("./properties");
const { startServer } = require("./server-process");
const { portHolder, freeGamePort } = require("./server-ports");
const { askConsentOnce } = require("./remote-console");
const { isAsleep, startOrWake } = require("../sleep/server-sleep");

/** @typedef {import("./settings").Server} Server */

/** @param {Server} s */
async function startFromWindow(s) {
  if (isAsleep(s)) return { started: await startOrWake(s) };
  const port = serverPort(s);
  const holder = portHolder(s, port);
  if (holder) return { started: false, port, portHeldBy: { id: holder.id, name: holder.name }, freePort: freeGamePort() };
  await askConsentOnce(s);
  startServer(s);
  return { started: true };
}

module.exports = { startFromWindow };
