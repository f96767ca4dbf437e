"use strict";

// Loaded with --require (or first thing in a test file): puts the Electron stand-in and
// the fakes of the address modules in place of the real ones (unless
// WB_REAL_ADDRESS_MODULES is set, for a run against a real router), and, when a
// publisher fixture is named, sends every HTTPS request of the app to it.

const Module = require("node:module");
const path = require("node:path");
const fs = require("node:fs");
const https = require("node:https");

const STANDIN = path.join(__dirname, "electron.js");
const FAKES = path.join(__dirname, "..", "fakes");
const FAKED = new Set(process.env.WB_REAL_ADDRESS_MODULES ? [] : ["network.js", "igd.js", "domain.js"]);

const resolve = Module._resolveFilename;
Module._resolveFilename = function (request, parent, ...rest) {
  if (request === "electron") return STANDIN;
  // The shipped main.js loads them, or, for a test of one module, the module that owns them.
  const loader = parent && parent.filename && path.basename(parent.filename);
  if ((loader === "main.js" || loader === "address-modules.js") && path.isAbsolute(request) && FAKED.has(path.basename(request))) {
    return path.join(FAKES, path.basename(request));
  }
  return resolve.call(this, request, parent, ...rest);
};

/** Routes the app's HTTPS requests to a loopback fixture, keeping the original host in a header. */
function usePublisherFixture(port, ca) {
  return routeHttps(() => ({ port, ca }));
}

/**
 * Routes each HTTPS request of the app to the loopback fixture that plays its host.
 * @param {(host: string) => { port: number, ca: Buffer | string }} fixtureFor
 */
function routeHttps(fixtureFor) {
  const original = https.get;
  const requests = [];
  https.get = function (url, options, callback) {
    const target = new URL(url);
    requests.push(target.href);
    const { port, ca } = fixtureFor(target.host);
    const headers = { ...(options && options.headers), "x-original-host": target.host };
    const routed = new URL(target.pathname + target.search, `https://127.0.0.1:${port}`);
    return original.call(https, routed, { ...options, headers, ca, servername: undefined }, callback);
  };
  return {
    requests,
    restore() {
      https.get = original;
    },
  };
}

if (process.env.WB_PUBLISHER_PORT) {
  usePublisherFixture(Number(process.env.WB_PUBLISHER_PORT), fs.readFileSync(process.env.WB_PUBLISHER_CA));
}

module.exports = { usePublisherFixture, routeHttps };
