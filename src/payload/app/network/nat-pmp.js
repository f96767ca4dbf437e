'use strict';

// Owns NAT-PMP's wire form (RFC 6886): the mapping and address requests and the answers they get.

const { Refused } = require('./gateway-errors');

// Read without trusting it, like PCP's: null for anything not a well-formed answer.
function readNatpmpAnswer(msg) {
  if (!Buffer.isBuffer(msg) || msg.length < 8 || msg[0] !== 0 || msg[1] < 128) return null;
  const answer = { opcode: msg[1] - 128, result: msg.readUInt16BE(2), epoch: msg.readUInt32BE(4) };
  if (answer.result !== 0) return answer;
  if (answer.opcode === 0) return msg.length < 12 ? null : { ...answer, externalAddress: [...msg.subarray(8, 12)].join('.') };
  if (answer.opcode === 1 || answer.opcode === 2) {
    if (msg.length < 16) return null;
    return { ...answer, internalPort: msg.readUInt16BE(8), externalPort: msg.readUInt16BE(10), lifetime: msg.readUInt32BE(12) };
  }
  return answer;
}

function natpmpAddressRequest() {
  return Buffer.from([0, 0]);
}

// A TCP mapping; a lifetime of 0 deletes it.
function natpmpMapRequest(internalPort, suggestPort, life) {
  const b = Buffer.alloc(12);
  b[1] = 2;
  b.writeUInt16BE(internalPort, 4);
  b.writeUInt16BE(suggestPort, 6);
  b.writeUInt32BE(life, 8);
  return b;
}

// The answer to our request of `opcode` (0: address, 2: TCP mapping), or undefined
// for a packet that answers something else.
function natpmpAnswer(opcode, internalPort) {
  return (msg) => {
    const a = readNatpmpAnswer(msg);
    if (!a || a.opcode !== opcode) return undefined;
    if (a.result !== 0) throw new Refused('nat-pmp', a.result);
    if (opcode === 2 && a.internalPort !== internalPort) return undefined;
    return a;
  };
}

module.exports = { readNatpmpAnswer, natpmpAddressRequest, natpmpMapRequest, natpmpAnswer };
