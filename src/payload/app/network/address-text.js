'use strict';

// Owns the text of an IP address: reading it into numbers and writing the canonical form back.

const net = require('net');

// A dotted quad as typed, before net.isIPv4 says whether each part is in range.
const IPV4 = /^\d{1,3}(\.\d{1,3}){3}$/;

function parseV4(text) {
  return text.split('.').reduce((acc, part) => acc * 256 + Number(part), 0);
}

// Eight 16-bit groups; accepts the embedded dotted form and a zone suffix.
function parseV6(text) {
  let s = text.replace(/%.*$/, '');
  const tail = s.match(/(\d+\.\d+\.\d+\.\d+)$/);
  if (tail) {
    const v = parseV4(tail[1]);
    s = s.slice(0, -tail[1].length) + ((v >>> 16).toString(16)) + ':' + ((v & 0xffff).toString(16));
  }
  const [head, rest] = s.split('::');
  const a = head ? head.split(':') : [];
  const b = rest ? rest.split(':') : [];
  const groups = a.concat(new Array(8 - a.length - b.length).fill('0'), b);
  return groups.map((g) => parseInt(g, 16));
}

function v4Text(n) {
  return [n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255].join('.');
}

// RFC 5952 text: lower case, the longest run of two or more zero groups as "::".
function v6Text(groups) {
  let best = [-1, 0];
  for (let i = 0; i < 8;) {
    let j = i;
    while (j < 8 && groups[j] === 0) j += 1;
    if (j - i > best[1] && j - i > 1) best = [i, j - i];
    i = j > i ? j : i + 1;
  }
  const hex = groups.map((g) => g.toString(16));
  if (best[0] < 0) return hex.join(':');
  return `${hex.slice(0, best[0]).join(':')}::${hex.slice(best[0] + best[1]).join(':')}`;
}

function canonicalAddress(text) {
  const plain = text.replace(/%.*$/, '');
  return net.isIPv6(plain) ? v6Text(parseV6(plain)) : plain;
}

module.exports = { IPV4, parseV4, parseV6, v4Text, v6Text, canonicalAddress };
