'use strict';

// Owns PCP's wire form (RFC 6887): the MAP request this computer sends and the answers it reads.

const net = require('net');
const { parseV6, v6Text } = require('./address-text');
const { Refused } = require('./gateway-errors');

const V4_MAPPED_PREFIX = Buffer.from([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff]);

// The 16-byte form PCP carries: IPv4 as an IPv4-mapped IPv6 address.
function addressBytes(address) {
  const plain = address.replace(/%.*$/, '');
  if (net.isIPv4(plain)) return Buffer.concat([V4_MAPPED_PREFIX, Buffer.from(plain.split('.').map(Number))]);
  const b = Buffer.alloc(16);
  parseV6(plain).forEach((g, i) => b.writeUInt16BE(g, 2 * i));
  return b;
}

function bytesToAddress(b) {
  if (b.subarray(0, 12).equals(V4_MAPPED_PREFIX)) return [...b.subarray(12, 16)].join('.');
  const groups = [];
  for (let i = 0; i < 16; i += 2) groups.push(b.readUInt16BE(i));
  return v6Text(groups);
}

// What arrives from the LAN is read without trusting it: each reader gives null
// for anything that is not a well-formed answer of its protocol.
function readPcpAnswer(msg) {
  if (!Buffer.isBuffer(msg) || msg.length < 24 || msg.length > 1100 || msg[0] !== 2 || !(msg[1] & 0x80)) return null;
  const answer = { opcode: msg[1] & 0x7f, result: msg[3], lifetime: msg.readUInt32BE(4), epoch: msg.readUInt32BE(8) };
  if (answer.opcode !== 1) return answer;
  if (msg.length < 60) return null;
  return {
    ...answer,
    nonce: Buffer.from(msg.subarray(24, 36)),
    protocol: msg[36],
    internalPort: msg.readUInt16BE(40),
    externalPort: msg.readUInt16BE(42),
    externalAddress: bytesToAddress(msg.subarray(44, 60)),
  };
}

// A MAP request for TCP from `own`, the address the request leaves from.
function pcpMapRequest({ family, own, nonce, internalPort, life, suggestPort, suggestAddress }) {
  const b = Buffer.alloc(60);
  b[0] = 2; b[1] = 1;
  b.writeUInt32BE(life, 4);
  addressBytes(own).copy(b, 8);
  nonce.copy(b, 24);
  b[36] = 6;
  b.writeUInt16BE(internalPort, 40);
  b.writeUInt16BE(suggestPort, 42);
  // A pinhole's external address is the computer's own.
  addressBytes(suggestAddress || (family === 4 ? '0.0.0.0' : own)).copy(b, 44);
  return b;
}

// The answer to our MAP request, { fallback: true } where the gateway speaks only
// NAT-PMP, or undefined for a packet that answers something else.
function pcpMapAnswer(nonce, internalPort) {
  return (msg) => {
    if (msg.length >= 4 && msg[0] === 0 && (msg[1] & 0x80)) return { fallback: true };
    const a = readPcpAnswer(msg);
    if (!a || a.opcode !== 1 || !a.nonce.equals(nonce) || a.protocol !== 6 || a.internalPort !== internalPort) return undefined;
    if (a.result === 1) return { fallback: true };
    if (a.result !== 0) throw new Refused('pcp', a.result);
    return a;
  };
}

module.exports = { readPcpAnswer, pcpMapRequest, pcpMapAnswer };
