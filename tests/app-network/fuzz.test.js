'use strict';
// Property-based fuzzing of every parser that reads what the home network (or
// route.exe) sends: mutated real inputs and generated extremes. Each parser may
// refuse (null, or its own error for the XML reader) but never throw anything
// else, and what it gives back stays within its stated bounds.
// FUZZ_RUNS sets the number of inputs per parser (default 1500).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const net = require('net');
const path = require('path');
const Module = require('module');
const fc = require('fast-check');

const network = require('../../src/payload/app/network');
const igd = require('../../src/payload/app/igd');
const { description } = require('./fixtures/igd-fixture.js');
const { ROUTE_EN, ROUTE_KO, ROUTE6_EN } = require('./fixtures/route-print.js');

const RUNS = Number(process.env.FUZZ_RUNS) || 1500;
const XML_READER_FILE = path.join(__dirname, '../../src/payload/app/igd/xml.js');
const XML_REFUSAL = '공유기가 보낸 XML을 읽을 수 없습니다.';
const XML_LIMITS = { nodes: 5000, depth: 32 };

// A seed with a few random edits: cut, duplicated or replaced stretches, and
// inserted fragments that matter to the format.
function mutated(seeds, fragments) {
  const edit = fc.record({
    at: fc.nat(),
    cut: fc.nat({ max: 40 }),
    insert: fc.oneof(fc.constantFrom(...fragments), fc.string({ maxLength: 12 }), fc.constant('')),
    repeat: fc.integer({ min: 1, max: 3 }),
  });
  return fc.tuple(fc.constantFrom(...seeds), fc.array(edit, { maxLength: 6 })).map(([seed, edits]) => {
    let s = seed;
    for (const e of edits) {
      const at = s.length ? e.at % (s.length + 1) : 0;
      s = s.slice(0, at) + e.insert.repeat(e.repeat) + s.slice(at + e.cut);
    }
    return s;
  });
}

function mutatedBytes(seeds) {
  const edit = fc.record({ at: fc.nat(), value: fc.integer({ min: 0, max: 255 }), kind: fc.constantFrom('set', 'cut', 'grow') });
  return fc.tuple(fc.constantFrom(...seeds), fc.array(edit, { maxLength: 8 })).map(([seed, edits]) => {
    let b = Buffer.from(seed);
    for (const e of edits) {
      const at = b.length ? e.at % b.length : 0;
      if (e.kind === 'set' && b.length) b[at] = e.value;
      else if (e.kind === 'cut') b = b.subarray(0, at);
      else b = Buffer.concat([b, Buffer.alloc(e.value % 64, e.value)]);
    }
    return b;
  });
}

// ---- the IGD XML reader -------------------------------------------------------------

const SOAP_ANSWER = '<?xml version="1.0"?>\r\n<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>'
  + '<u:GetGenericPortMappingEntryResponse xmlns:u="urn:schemas-upnp-org:service:WANIPConnection:2"><NewRemoteHost></NewRemoteHost><NewExternalPort>25565</NewExternalPort>'
  + '<NewProtocol>TCP</NewProtocol><NewInternalClient>10.233.0.2</NewInternalClient><NewPortMappingDescription>Wrenbarrow a&amp;b</NewPortMappingDescription>'
  + '</u:GetGenericPortMappingEntryResponse></s:Body></s:Envelope>';
const SOAP_FAULT = '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><s:Fault><faultcode>s:Client</faultcode>'
  + '<detail><UPnPError xmlns="urn:schemas-upnp-org:control-1-0"><errorCode>713</errorCode><errorDescription>SpecifiedArrayIndexInvalid</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>';
const XML_SEEDS = [
  description(),
  description({ services: ['urn:schemas-upnp-org:service:WANIPConnection:2', 'urn:schemas-upnp-org:service:WANIPv6FirewallControl:1'], urlBase: 'http://10.0.0.1:5000/' }),
  SOAP_ANSWER,
  SOAP_FAULT,
];
const XML_FRAGMENTS = ['<', '>', '</', '/>', '<a>', '</a>', '<!--', '-->', '<![CDATA[', ']]>', '<?', '?>', '<!DOCTYPE x>',
  '&amp;', '&#x10FFFF;', '&#x110000;', '&#0;', '&#99999999;', '&', '"', "'", 'x:y', '<u:a b="<>">'];

// Many or deeply nested elements, around and beyond the reader's limits.
const XML_EXTREMES = fc.record({
  count: fc.integer({ min: 0, max: 12000 }),
  nested: fc.boolean(),
  closed: fc.boolean(),
}).map(({ count, nested, closed }) => {
  if (!nested) return `<r>${'<a/>'.repeat(count)}</r>`;
  const depth = count % 80;
  return '<a>'.repeat(depth) + (closed ? '</a>'.repeat(depth) : '');
});

function shape(node, depth = 0) {
  let nodes = 0;
  let deepest = depth;
  let text = node.text.length;
  for (const c of node.children) {
    const s = shape(c, depth + 1);
    nodes += 1 + s.nodes;
    deepest = Math.max(deepest, s.deepest);
    text += s.text;
  }
  return { nodes, deepest, text };
}

function xmlProperty(parseXml) {
  return fc.property(fc.oneof(mutated(XML_SEEDS, XML_FRAGMENTS), XML_EXTREMES), (text) => {
    let doc;
    try {
      doc = parseXml(text);
    } catch (err) {
      assert.equal(err.message, XML_REFUSAL);
      return;
    }
    const s = shape(doc);
    assert.ok(s.nodes <= XML_LIMITS.nodes, `${s.nodes} elements`);
    assert.ok(s.deepest <= XML_LIMITS.depth + 1, `nested ${s.deepest} deep`);
    assert.ok(s.text <= text.length, 'no more text than was sent');
  });
}

test('the IGD XML reader: only its own refusal, within its limits', { timeout: 120000 }, (t) => {
  fc.assert(xmlProperty(igd.parseXml), { numRuns: RUNS });
  t.diagnostic(`${RUNS} inputs`);
});

// The property has to be able to fail: a copy of the reader whose limits are
// raised is caught producing more than the limits allow.
function loadWithChange(file, from, to) {
  const source = fs.readFileSync(file, 'utf8');
  assert.ok(source.includes(from), `${from} is in ${path.basename(file)}`);
  const m = new Module(file, module);
  m.filename = file;
  m.paths = Module._nodeModulePaths(path.dirname(file));
  m._compile(source.replace(from, to), file);
  return m.exports;
}

test('a weakened XML limit is caught', { timeout: 120000 }, () => {
  for (const [from, to] of [['const MAX_NODES = 5000;', 'const MAX_NODES = 50000;'], ['const MAX_DEPTH = 32;', 'const MAX_DEPTH = 320;']]) {
    const weakened = loadWithChange(XML_READER_FILE, from, to);
    const r = fc.check(xmlProperty(weakened.parseXml), { numRuns: RUNS });
    assert.ok(r.failed, `${to} went unnoticed over ${r.numRuns} inputs`);
  }
});

// ---- SSDP answers ---------------------------------------------------------------------

const SSDP_SEEDS = [
  'HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\nUSN: uuid:x::urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\nEXT:\r\nSERVER: Debian/12 UPnP/1.1 MiniUPnPd/2.3.1\r\nLOCATION: http://10.233.0.1:5000/rootDesc.xml\r\n\r\n',
  'HTTP/1.0 200 OK\r\nlocation:   http://192.168.0.1:1900/igd.xml   \r\n\r\n',
  'NOTIFY * HTTP/1.1\r\nLocation: http://192.168.0.1/\r\n\r\n',
];

test('SSDP answers: a location or nothing', { timeout: 120000 }, (t) => {
  const fragments = ['\r\n', '\n', ':', ' ', 'LOCATION:', 'HTTP/1.1 200', '\u0000', '\u00ff'];
  fc.assert(fc.property(fc.oneof(mutated(SSDP_SEEDS, fragments), fc.string({ maxLength: 2000 })), (text) => {
    const location = igd.ssdpLocation(Buffer.from(text, 'latin1'));
    assert.ok(location === null || (typeof location === 'string' && location.length > 0 && !/\s/.test(location)), String(location));
  }), { numRuns: RUNS });
  t.diagnostic(`${RUNS} inputs`);
});

// ---- NAT-PMP and PCP ------------------------------------------------------------------

// Answers and announcements as Debian's miniupnpd sent them.
const PACKET_SEEDS = [
  '02810000000000780000000800000000000000000000000088f7a640e9f349eeeb52f9910600000063dd63dd200104ff000000000000000000000010',
  '0281000c0000000000000005000000000000000000000000655e7e4fe585871deb7acb2d0600000063dd63dd200104ff000000000000000000000000',
  '008000000000000a0b000002',
  '028000000000000000000000000000000000000000000000',
  '0082000000000012' + '63dd63dd00000078',
  '0081000300000012',
].map((hex) => Buffer.from(hex, 'hex'));

const isPort = (p) => Number.isInteger(p) && p >= 0 && p <= 65535;
const isWord = (n) => Number.isInteger(n) && n >= 0 && n <= 0xffffffff;

test('NAT-PMP and PCP answers and announcements: well-formed or null', { timeout: 120000 }, (t) => {
  const packets = fc.oneof(mutatedBytes(PACKET_SEEDS), fc.uint8Array({ maxLength: 1200 }).map((a) => Buffer.from(a)));
  fc.assert(fc.property(packets, (msg) => {
    const pcp = network.readPcpAnswer(msg);
    if (pcp) {
      assert.ok(isWord(pcp.lifetime) && isWord(pcp.epoch) && pcp.result <= 255);
      if (pcp.opcode === 1) {
        assert.ok(isPort(pcp.internalPort) && isPort(pcp.externalPort) && pcp.nonce.length === 12);
        assert.ok(net.isIP(pcp.externalAddress), pcp.externalAddress);
      }
    }
    const natpmp = network.readNatpmpAnswer(msg);
    if (natpmp) {
      assert.ok(isWord(natpmp.epoch) && natpmp.opcode <= 127);
      if (natpmp.externalAddress !== undefined) assert.ok(net.isIPv4(natpmp.externalAddress));
      if (natpmp.lifetime !== undefined) assert.ok(isPort(natpmp.externalPort) && isWord(natpmp.lifetime));
    }
    const news = network.readAnnouncement(msg);
    if (news) assert.ok(['pcp', 'nat-pmp'].includes(news.protocol) && isWord(news.epoch));
  }), { numRuns: RUNS });
  t.diagnostic(`${RUNS} inputs`);
});

// ---- route.exe -------------------------------------------------------------------------

test('route.exe output: only well-formed default routes', { timeout: 120000 }, (t) => {
  const fragments = ['\r\n', '\n', '  ', '0.0.0.0', '::/0', 'fe80::1', '255.255.255.255', '4294967296', '=====', '%', '::', '1.2.3'];
  const texts = fc.oneof(mutated([ROUTE_EN, ROUTE_KO, ROUTE6_EN], fragments), fc.string({ maxLength: 3000 }));
  fc.assert(fc.property(texts, (text) => {
    const lines = text.split(/\r?\n|\r/).length;
    const four = network.parseRoutePrint(text);
    assert.ok(four.length <= lines);
    for (const r of four) assert.ok(net.isIPv4(r.gateway) && net.isIPv4(r.interface) && Number.isSafeInteger(r.metric), JSON.stringify(r));
    const six = network.parseRoutePrint6(text);
    assert.ok(six.length <= lines);
    for (const r of six) {
      assert.ok(net.isIPv6(r.gateway.replace(/%\d+$/, '')) && Number.isSafeInteger(r.metric) && Number.isSafeInteger(r.interfaceIndex), JSON.stringify(r));
    }
  }), { numRuns: RUNS });
  t.diagnostic(`${RUNS} inputs`);
});

// ---- the game's protocol, as a sleeping server's stand-in reads it ----------------------

const gamePackets = require('../../src/payload/app/main/sleep/game-packets.js');
const gameClient = require('../app/lib/game-client.js');

const GAME_SEEDS = [
  gameClient.handshake({ port: 25565, intent: 1 }),
  Buffer.concat([gameClient.handshake({ port: 25565, intent: 2, host: 'mc.example.org\u0000FML3\u0000' }), gameClient.loginStart('Steve')]),
  Buffer.concat([gameClient.packet(0x00), gameClient.packet(0x01, Buffer.alloc(8, 9))]),
  Buffer.from([0xfe, 0x01, 0xfa]),
];

/** Every frame in `buf`, read the way the stand-in reads them, until it needs more or refuses. */
function readAll(buf) {
  const frames = [];
  for (let rest = buf; ;) {
    let next;
    try {
      next = gamePackets.readFrame(rest);
    } catch (err) {
      if (!(err instanceof gamePackets.ProtocolError)) throw err;
      return { frames, refused: true };
    }
    if (next === gamePackets.NEED_MORE) return { frames, refused: false, waitingOn: rest.length };
    assert.ok(next.body.length < 1024 && next.rest.length < rest.length);
    for (const read of [gamePackets.readHandshake, gamePackets.readLoginName]) {
      try {
        const value = read(next.body);
        if (typeof value === 'string') assert.ok(value.length <= 16);
        else assert.ok(value.address.length <= 255 && isPort(value.port));
      } catch (err) {
        if (!(err instanceof gamePackets.ProtocolError)) throw err;
      }
    }
    frames.push(next.id);
    rest = next.rest;
  }
}

test('game packets: bounded frames, only protocol errors, the same however the bytes arrive', { timeout: 120000 }, (t) => {
  const streams = fc.oneof(mutatedBytes(GAME_SEEDS), fc.uint8Array({ maxLength: 3000 }).map((a) => Buffer.from(a)));
  fc.assert(fc.property(streams, fc.nat(), (bytes, cutAt) => {
    const whole = readAll(bytes);
    // A reader still waiting never holds more than one largest frame and its length.
    if (!whole.refused) assert.ok(whole.waitingOn <= 1024 + 5);
    const cut = cutAt % (bytes.length + 1);
    const first = readAll(bytes.subarray(0, cut));
    if (!first.refused) assert.deepEqual(whole.frames.slice(0, first.frames.length), first.frames);
  }), { numRuns: RUNS });
  t.diagnostic(`${RUNS} inputs`);
});
