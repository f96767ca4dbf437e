'use strict';

// Owns a gateway's unsolicited news: a new external address or a restart, announced by NAT-PMP or PCP.

const dgram = require('dgram');
const { readPcpAnswer } = require('./pcp');
const { readNatpmpAnswer } = require('./nat-pmp');

// Where gateways announce a new external address or a restart (RFC 6886 3.2.1, RFC 6887 14.1.3).
const ANNOUNCE_GROUPS = { 4: '224.0.0.1', 6: 'ff02::1' };
const ANNOUNCE_PORT = 5350;

// NAT-PMP's address answer or PCP's ANNOUNCE.
function readAnnouncement(msg) {
  const pcp = readPcpAnswer(msg);
  if (pcp) return pcp.opcode === 0 && pcp.result === 0 ? { protocol: 'pcp', epoch: pcp.epoch } : null;
  const natpmp = readNatpmpAnswer(msg);
  if (natpmp && natpmp.opcode === 0 && natpmp.result === 0 && natpmp.externalAddress) {
    return { protocol: 'nat-pmp', epoch: natpmp.epoch, externalAddress: natpmp.externalAddress };
  }
  return null;
}

// Calls `onNews` at each announcement from the gateway; null without `announce`.
// Best effort: without it the mapping still holds and renewals still run.
function listenForAnnouncements({ family, announce, fromGateway, onNews }) {
  if (!announce) return null;
  const group = announce.address || ANNOUNCE_GROUPS[family];
  const multicast = group === ANNOUNCE_GROUPS[family];
  const listener = dgram.createSocket({ type: family === 4 ? 'udp4' : 'udp6', reuseAddr: true });
  listener.on('error', () => {});
  listener.on('message', (msg, rinfo) => {
    if (fromGateway(rinfo) && readAnnouncement(msg)) onNews();
  });
  try {
    listener.bind(announce.port, multicast ? undefined : group, () => {
      if (!multicast) return;
      try { listener.addMembership(group); } catch (_) { /* unicast answers only */ }
    });
  } catch (_) { /* port not available */ }
  return {
    close() {
      try { listener.close(); } catch (_) { /* already closed */ }
    },
  };
}

module.exports = { ANNOUNCE_PORT, readAnnouncement, listenForAnnouncements };
