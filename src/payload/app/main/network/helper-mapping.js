"use strict";

// Owns a port mapping made through the Windows UPnP helper, held like a router's lease: looked at again
// now and then, so that a new address of the router shows and a mapping the router forgot comes back.

const { EventEmitter } = require("node:events");
const { limits } = require("../platform/limits");
const { runUpnpHelper } = require("./windows-upnp");

/** @typedef {import("./address-modules").Lease} Lease */

// The helper's codes for a router that refused the mapping or gave it to another program.
const ROUTER_SAID_NO = new Set(["taken", "failed"]);
const IPV4_IN_ANSWER = /\b\d{1,3}(\.\d{1,3}){3}\b/;

/** @param {string} answer */
function addressIn(answer) {
  const m = IPV4_IN_ANSWER.exec(answer);
  return m ? m[0] : null;
}

/**
 * @param {{ port: number, ownerTag: string, localIPv4: string }} o
 * @returns {Lease & { start(): Promise<{ externalAddress: string | null, externalPort: number }> }}
 */
function createHelperMapping({ port, ownerTag, localIPv4 }) {
  const events = new EventEmitter();
  /** @type {string | null} */
  let address = null;
  let stopped = false;
  /** @type {ReturnType<typeof setTimeout> | undefined} */
  let timer;
  /** @type {Promise<void>} */
  let looking = Promise.resolve();
  /** @param {"probe" | "add" | "remove"} mode */
  const run = (mode) => runUpnpHelper(mode, port, ownerTag, localIPv4);

  function schedule() {
    if (stopped) return;
    timer = setTimeout(() => (looking = look()), limits.helperRecheckMs);
    timer.unref?.();
  }

  async function look() {
    let answer;
    try {
      answer = await run("probe");
      // The router restarted and forgot it: the mapping is ours to make again.
      if (!stopped && answer.startsWith("FREE")) answer = await run("add");
    } catch (err) {
      // A mapping made this way has no lease to run out: only the router's own answer says it is gone.
      if (!stopped && ROUTER_SAID_NO.has(/** @type {any} */ (err).code)) events.emit("lost", err);
      else schedule();
      return;
    }
    if (stopped) return;
    if (answer.startsWith("TAKEN")) {
      events.emit("lost", new Error("다른 프로그램이 공유기에서 이 포트를 가져갔습니다."));
      return;
    }
    const now = addressIn(answer);
    if (now && now !== address) {
      address = now;
      events.emit("changed", { externalAddress: now, externalPort: port });
    }
    schedule();
  }

  return {
    async start() {
      address = addressIn(await run("add"));
      schedule();
      return { externalAddress: address, externalPort: port };
    },
    async stop() {
      stopped = true;
      clearTimeout(timer);
      await looking;
      return run("remove");
    },
    on(event, listener) {
      events.on(event, listener);
      return this;
    },
  };
}

module.exports = { createHelperMapping };
