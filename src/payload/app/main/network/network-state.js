"use strict";

// Owns what the network page shows of a server: the address to share and how the port was opened.

const { domain } = require("./address-modules");
const { listeningPort } = require("../servers/server-ports");
const { hasDomainToken } = require("./domain-tokens");
const { heldRule } = require("./firewall");
const { IPV6, portView } = require("./port-state");

/** @typedef {import("../servers/settings").Server} Server */

/** @param {Server} s @param {number} [port] where the game listens, when the caller already read it */
function shareAddress(s, port = listeningPort(s)) {
  const net = portView(s.id);
  // Over IPv4 players come in through the port the router gave out.
  const outerPort = net.open && net.externalPort ? net.externalPort : port;
  const ipv4Open = net.open && net.method !== IPV6 && !net.addressNote;
  const check = net.domainCheck;
  // The name is offered only once the latest check found it pointing at an address that lets players in.
  if (s.domainLabel && check && ((ipv4Open && check.matches.a) || (!ipv4Open && net.ipv6Open && check.matches.aaaa))) {
    const name = domain.fullName(s.domainLabel);
    const namePort = ipv4Open ? outerPort : port;
    return namePort === 25565 || check.matches.srv ? name : `${name}:${namePort}`;
  }
  if (ipv4Open && net.externalAddress) return outerPort !== 25565 ? `${net.externalAddress}:${outerPort}` : net.externalAddress;
  if (net.ipv6Open && net.ipv6) return port === 25565 ? net.ipv6 : `[${net.ipv6}]:${port}`;
  return "";
}

/** @param {Server} s */
function publicNet(s) {
  const n = portView(s.id);
  return {
    open: n.open,
    method: n.method,
    methods: n.methods,
    externalAddress: n.externalAddress,
    externalPort: n.externalPort,
    addressNote: n.addressNote,
    ipv6: n.ipv6,
    ipv6Open: n.ipv6Open,
    reopensAtStart: s.keepPortOpen === true,
    gateway: n.gateway,
    localAddress: n.localAddress,
    firewallOptIn: s.firewall,
    firewallRule: !!heldRule(s),
    firewall: n.firewall,
    shareAddress: shareAddress(s),
    domain: {
      zone: domain.ZONE,
      site: domain.SITE,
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
