'use strict';

// Owns the public IPv6 addresses of this computer and whether the server answers at one.

const net = require('net');
const os = require('os');
const { canonicalAddress } = require('./address-text');
const { classifyAddress } = require('./address-ranges');
const { checkPort } = require('./port-number');

// Public IPv6 addresses, stable ones before temporary ones.
function publicIpv6Addresses({ interfaces = os.networkInterfaces, temporary = new Set() } = {}) {
  const found = [];
  for (const list of Object.values(interfaces() || {})) {
    for (const a of list || []) {
      if (a.internal || (a.family !== 'IPv6' && a.family !== 6)) continue;
      let c;
      try { c = classifyAddress(a.address); } catch (_) { continue; }
      const address = canonicalAddress(a.address);
      if (c.public && !found.includes(address)) found.push(address);
    }
  }
  return [...found.filter((a) => !temporary.has(a)), ...found.filter((a) => temporary.has(a))];
}

function tryConnect(address, port, timeoutMs) {
  return new Promise((resolve) => {
    const s = net.connect({ host: address, port, family: 6 });
    const done = (ok) => { clearTimeout(t); s.destroy(); resolve(ok); };
    const t = setTimeout(() => done(false), timeoutMs);
    s.once('connect', () => done(true));
    s.once('error', () => done(false));
  });
}

// Whether the server accepts connections at a public IPv6 address of this
// computer. A connection to our own address never crosses the router, so this
// says nothing about the router's firewall: only a pinhole does.
async function checkIpv6(port, { timeoutMs = 3000, connect = tryConnect, ...addresses } = {}) {
  checkPort(port, '포트');
  const tried = publicIpv6Addresses(addresses).slice(0, 8);
  if (tried.length === 0) return { address: null, listening: false };
  const results = await Promise.all(tried.map((a) => connect(a, port, timeoutMs)));
  const i = results.indexOf(true);
  return i >= 0 ? { address: tried[i], listening: true } : { address: tried[0], listening: false };
}

module.exports = { checkIpv6 };
