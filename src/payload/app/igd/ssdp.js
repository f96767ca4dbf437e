'use strict';

// Owns finding the gateway's UPnP device by SSDP: the search, the answers heard
// only from the default gateway, and the first description that offers a WAN service.

const dgram = require('dgram');
const net = require('net');
const { atGateway } = require('./gateway-http');
const { describe } = require('./device-description');

const SEARCH_TARGETS = [
  'urn:schemas-upnp-org:device:InternetGatewayDevice:1',
  'urn:schemas-upnp-org:device:InternetGatewayDevice:2',
  'urn:schemas-upnp-org:service:WANIPConnection:1',
];

function ssdpLocation(msg) {
  const lines = msg.toString('latin1').split('\r\n');
  if (!/^HTTP\/1\.[01] 200\b/i.test(lines[0])) return null;
  for (const line of lines) {
    const m = /^location\s*:\s*(\S+)\s*$/i.exec(line);
    if (m) return m[1];
  }
  return null;
}

// Resolves null when no usable gateway device answers in time.
function discover({ gateway, timeoutMs = 3000, ssdpTargets, socketFactory } = {}) {
  if (!net.isIPv4(gateway)) return Promise.reject(new Error('공유기 주소가 올바르지 않습니다.'));
  const targets = ssdpTargets || [{ address: '239.255.255.250', port: 1900 }, { address: gateway, port: 1900 }];
  const deadline = Date.now() + timeoutMs;
  return new Promise((resolve) => {
    const socket = socketFactory ? socketFactory() : dgram.createSocket('udp4');
    const seen = new Set();
    const queue = [];
    let busy = false;
    let done = false;
    const timers = [];
    const finish = (device) => {
      if (done) return;
      done = true;
      timers.forEach(clearTimeout);
      try { socket.close(); } catch (_) { /* closed */ }
      resolve(device);
    };
    const pump = async () => {
      if (busy) return;
      busy = true;
      while (queue.length && !done) {
        try {
          finish(await describe(queue.shift(), gateway, Math.max(1000, deadline - Date.now())));
        } catch (_) { /* try the next answer */ }
      }
      busy = false;
      if (Date.now() >= deadline) finish(null);
    };
    socket.on('error', () => {});
    socket.on('message', (msg, rinfo) => {
      if (done || rinfo.address !== gateway) return;
      const loc = ssdpLocation(msg);
      let url;
      try { url = new URL(loc); } catch (_) { return; }
      if (!atGateway(url, gateway) || seen.has(url.href) || seen.size >= 16) return;
      seen.add(url.href);
      queue.push(url);
      pump();
    });
    const search = () => {
      for (const t of targets) {
        for (const st of SEARCH_TARGETS) {
          const m = `M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: "ssdp:discover"\r\nMX: 2\r\nST: ${st}\r\n\r\n`;
          socket.send(m, t.port, t.address, () => {});
        }
      }
    };
    socket.bind(0, () => {
      try { socket.setMulticastTTL(2); } catch (_) { /* unicast only */ }
      search();
      if (timeoutMs > 1500) timers.push(setTimeout(search, 1000));
      timers.push(setTimeout(() => { if (!busy) finish(null); }, timeoutMs));
    });
  });
}

module.exports = { ssdpLocation, discover };
