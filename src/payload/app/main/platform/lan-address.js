"use strict";

// Owns the computer's addresses in the home network, for friends in the same house.

const os = require("node:os");
const dgram = require("node:dgram");

// Adapters of virtual machines and containers: their networks end at this computer.
const VIRTUAL_ADAPTER = /virtualbox|vbox|vmware|vmnet|vethernet|wsl|hyper-v|docker/i;

/** @param {string} ip */
function isHomeNetwork(ip) {
  const [a, b] = ip.split(".").map(Number);
  return a === 10 || (a === 172 && b >= 16 && b <= 31) || (a === 192 && b === 168);
}

/**
 * The address this computer sends from on its default route, or null without one. Connecting
 * a UDP socket only chooses the route; nothing is sent.
 * @returns {Promise<string | null>}
 */
function defaultRouteAddress() {
  return new Promise((resolve) => {
    const socket = dgram.createSocket("udp4");
    let settled = false;
    /** @param {string | null} address */
    const done = (address) => {
      if (settled) return;
      settled = true;
      socket.close();
      resolve(address);
    };
    socket.on("error", () => done(null));
    // A documentation address (TEST-NET-1): it lies beyond every home network.
    socket.connect(9, "192.0.2.1", () => {
      // Node also calls back when the connect failed, as without any network.
      try {
        socket.remoteAddress();
        done(socket.address().address);
      } catch {
        done(null);
      }
    });
  });
}

/**
 * The private IPv4 addresses of this computer on real adapters: the default route's adapter
 * first, then the usual home range (192.168.x.x).
 * @param {NodeJS.Dict<os.NetworkInterfaceInfo[]>} [interfaces] @param {string | null} [routed] the default route's address
 */
function lanAddresses(interfaces = os.networkInterfaces(), routed = null) {
  /** @type {{ ip: string, onRoute: boolean }[]} */
  const found = [];
  for (const [name, list] of Object.entries(interfaces)) {
    if (VIRTUAL_ADAPTER.test(name)) continue;
    const onRoute = !!list?.some((a) => a.address === routed);
    for (const a of list || []) if (a.family === "IPv4" && !a.internal && isHomeNetwork(a.address)) found.push({ ip: a.address, onRoute });
  }
  const rank = (/** @type {{ ip: string, onRoute: boolean }} */ f) => (f.onRoute ? 0 : f.ip.startsWith("192.168.") ? 1 : f.ip.startsWith("10.") ? 2 : 3);
  return [...new Set(found.sort((x, y) => rank(x) - rank(y)).map((f) => f.ip))];
}

module.exports = { lanAddresses, defaultRouteAddress };
