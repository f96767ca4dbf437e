"use strict";

// Owns what the network page shows of a server: the address to share and how the port was opened.

const { domain } = require("./address-modules");
const { serverPort } = require("./properties");
const { runtimeOf } = require("./runtimes");
const { hasDomainToken } = require("./domain-tokens");

/** @typedef {import("./settings").Server} Server */

/** @param {Server} s */
function shareAddress(s) {
  const net = runtimeOf(s.id).net;
  const port = serverPort(s);
  // Over IPv4 players come in through the port the router gave out.
  const outerPort = net.open && net.externalPort ? net.externalPort : port;
  if (s.domainLabel) {
    const name = domain.fullName(s.domainLabel);
    return outerPort === 25565 || (net.domainCheck && net.domainCheck.matches.srv) ? name : `${name}:${outerPort}`;
  }
  if (net.open && net.externalAddress && !net.addressNote) return outerPort !== 25565 ? `${net.externalAddress}:${outerPort}` : net.externalAddress;
  if (net.ipv6Open && net.ipv6) return port === 25565 ? net.ipv6 : `[${net.ipv6}]:${port}`;
  return "";
}

/** @param {Server} s */
function publicNet(s) {
  const rt = runtimeOf(s.id);
  const n = rt.net;
  return {
    open: n.open,
    method: n.method,
    methods: n.methods,
    externalAddress: n.externalAddress,
    externalPort: n.externalPort,
    addressNote: n.addressNote,
    ipv6: n.ipv6,
    ipv6Open: n.ipv6Open,
    firewallOptIn: s.firewall,
    firewall: n.firewall,
    shareAddress: shareAddress(s),
    domain: {
      zone: domain.ZONE,
      label: s.domainLabel,
      fullName: s.domainLabel ? domain.fullName(s.domainLabel) : "",
      hasToken: hasDomainToken(s.id),
      check: n.domainCheck,
      error: n.domainError,
      updateNote: n.domainUpdate,
    },
    checkedAt: n.checkedAt,
  };
}

module.exports = { shareAddress, publicNet };
