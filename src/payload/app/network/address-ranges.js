'use strict';

// Owns what kind of address an IP address is: public or which special-purpose range holds it.

const net = require('net');
const { parseV4, parseV6, v4Text } = require('./address-text');

function v6Bits(groups) {
  return groups.reduce((acc, g) => (acc << 16n) | BigInt(g), 0n);
}

// IANA special-purpose registries. Anycast service blocks count as not public:
// no computer of a user is ever reachable at them.
const V4_BLOCKS = [
  ['0.0.0.0', 32, 'unspecified'],
  ['0.0.0.0', 8, 'this-network'],
  ['10.0.0.0', 8, 'private'],
  ['100.64.0.0', 10, 'cgnat'],
  ['127.0.0.0', 8, 'loopback'],
  ['169.254.0.0', 16, 'link-local'],
  ['172.16.0.0', 12, 'private'],
  ['192.0.0.0', 24, 'protocol-assignments'],
  ['192.0.2.0', 24, 'documentation'],
  ['192.31.196.0', 24, 'anycast'],
  ['192.52.193.0', 24, 'anycast'],
  ['192.88.99.0', 24, '6to4-relay'],
  ['192.168.0.0', 16, 'private'],
  ['192.175.48.0', 24, 'anycast'],
  ['198.18.0.0', 15, 'benchmarking'],
  ['198.51.100.0', 24, 'documentation'],
  ['203.0.113.0', 24, 'documentation'],
  ['224.0.0.0', 4, 'multicast'],
  ['255.255.255.255', 32, 'broadcast'],
  ['240.0.0.0', 4, 'reserved'],
].map(([a, len, range]) => ({ base: parseV4(a), len, range }))
  .sort((x, y) => y.len - x.len);

const V6_BLOCKS = [
  ['::', 128, 'unspecified'],
  ['::1', 128, 'loopback'],
  ['::ffff:0:0', 96, 'ipv4-mapped'],
  ['::', 96, 'ipv4-compatible'],
  ['64:ff9b::', 96, 'nat64'],
  ['64:ff9b:1::', 48, 'nat64'],
  ['100::', 64, 'discard'],
  ['100:0:0:1::', 64, 'dummy'],
  ['2001::', 32, 'teredo'],
  ['2001:2::', 48, 'benchmarking'],
  ['2001:10::', 28, 'orchid'],
  ['2001:20::', 28, 'orchid'],
  ['2001::', 23, 'protocol-assignments'],
  ['2001:db8::', 32, 'documentation'],
  ['2002::', 16, '6to4'],
  ['2620:4f:8000::', 48, 'anycast'],
  ['3fff::', 20, 'documentation'],
  ['5f00::', 16, 'srv6'],
  ['fc00::', 7, 'unique-local'],
  ['fe80::', 10, 'link-local'],
  ['fec0::', 10, 'site-local'],
  ['ff00::', 8, 'multicast'],
].map(([a, len, range]) => ({ bits: v6Bits(parseV6(a)), len, range }))
  .sort((x, y) => y.len - x.len);

function classifyAddress(text) {
  const family = typeof text === 'string' ? net.isIP(text) : 0;
  if (family === 4) {
    const v = parseV4(text);
    for (const b of V4_BLOCKS) {
      const mask = b.len === 0 ? 0 : (0xffffffff << (32 - b.len)) >>> 0;
      if (((v & mask) >>> 0) === ((b.base & mask) >>> 0)) return { family: 4, public: false, range: b.range };
    }
    return { family: 4, public: true, range: 'global' };
  }
  if (family === 6) {
    const groups = parseV6(text);
    const bits = v6Bits(groups);
    const low32 = ((groups[6] << 16) | groups[7]) >>> 0;
    let range = null;
    for (const b of V6_BLOCKS) {
      const shift = BigInt(128 - b.len);
      if ((bits >> shift) === (b.bits >> shift)) { range = b.range; break; }
    }
    if (!range) {
      // Only 2000::/3 is allocated for global unicast.
      if ((groups[0] & 0xe000) === 0x2000) return { family: 6, public: true, range: 'global' };
      return { family: 6, public: false, range: 'reserved' };
    }
    const result = { family: 6, public: false, range };
    // Tunnels and translators carry an IPv4 address: report it, but the
    // IPv6 form is no address at which friends can count on reaching us.
    if (range === 'ipv4-mapped' || (range === 'nat64' && bits >> 32n === v6Bits(parseV6('64:ff9b::')) >> 32n)) {
      result.ipv4 = v4Text(low32);
    } else if (range === '6to4') {
      result.ipv4 = v4Text(((groups[1] << 16) | groups[2]) >>> 0);
    } else if (range === 'teredo') {
      result.ipv4 = v4Text((~low32) >>> 0);
    }
    return result;
  }
  const shown = String(text).slice(0, 80);
  throw new Error(`IP 주소가 아닙니다: ${shown}`);
}

module.exports = { classifyAddress };
