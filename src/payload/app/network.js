'use strict';
// Addresses, default routes, NAT-PMP/PCP port mapping and the IPv6 reachability check.

const dgram = require('dgram');
const net = require('net');
const os = require('os');
const path = require('path');
const crypto = require('crypto');
const { execFile } = require('child_process');
const { EventEmitter } = require('events');

// ---- address classification -------------------------------------------------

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

function v6Bits(groups) {
  return groups.reduce((acc, g) => (acc << 16n) | BigInt(g), 0n);
}

function v4Text(n) {
  return [n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255].join('.');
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

// ---- default routes ----------------------------------------------------------

const IPV4 = /^\d{1,3}(\.\d{1,3}){3}$/;

// route.exe localizes every header and "On-link", so the table is recognised by
// the shape of its rows, not by its titles. Persistent-route rows have four
// columns and are not active routes.
function parseRoutePrint(text) {
  const routes = [];
  for (const line of String(text).split(/\r?\n|\r/)) {
    const cols = line.trim().split(/\s+/);
    if (cols.length !== 5) continue;
    const [destination, netmask, gateway, iface, metricText] = cols;
    if (destination !== '0.0.0.0' || netmask !== '0.0.0.0') continue;
    if (!IPV4.test(gateway) || net.isIPv4(gateway) === false) continue;
    if (!net.isIPv4(iface) || !/^\d{1,10}$/.test(metricText)) continue;
    routes.push({ destination, netmask, gateway, interface: iface, metric: Number(metricText) });
  }
  return routes.sort((a, b) => a.metric - b.metric);
}

// route.exe print -6: rows of interface index, metric, destination and gateway.
// Active and persistent routes share that shape, so only the first block of
// rows (between the rules of "=" signs) counts: the active routes come first.
const ROUTE6_ROW = /^\s*(\d{1,10})\s+(\d{1,10})\s+(\S+)\s+(\S+)\s*$/;

function parseRoutePrint6(text) {
  const blocks = String(text).split(/^=+\s*$/m);
  for (const block of blocks) {
    const rows = block.split(/\r?\n|\r/).map((line) => ROUTE6_ROW.exec(line)).filter((m) => m && m[3].includes('/'));
    if (rows.length === 0) continue;
    const routes = [];
    for (const [, index, metric, destination, gateway] of rows) {
      if (destination !== '::/0' || !net.isIPv6(gateway) || /%/.test(gateway)) continue;
      const scoped = classifyAddress(gateway).range === 'link-local' ? `${gateway}%${index}` : gateway;
      routes.push({ gateway: scoped, interfaceIndex: Number(index), metric: Number(metric) });
    }
    return routes.sort((a, b) => a.metric - b.metric);
  }
  return [];
}

function runHidden(file, args) {
  return new Promise((resolve, reject) => {
    execFile(file, args, { windowsHide: true, encoding: 'latin1', timeout: 10000, maxBuffer: 1 << 20 },
      (err, stdout) => (err ? reject(err) : resolve(stdout)));
  });
}

// Full path: a bare name would also be looked up in the working directory.
function systemProgram(...parts) {
  return path.join(process.env.SystemRoot || 'C:\\Windows', 'System32', ...parts);
}

async function readRoutes(family, parse, run) {
  let out;
  try {
    out = await run(systemProgram('route.exe'), ['print', `-${family}`]);
  } catch (err) {
    throw new Error(`기본 경로를 읽지 못했습니다: ${err && err.message ? err.message : err}`);
  }
  return parse(Buffer.isBuffer(out) ? out.toString('latin1') : out);
}

function defaultRoutes({ run = runHidden } = {}) {
  return readRoutes(4, parseRoutePrint, run);
}

function defaultRoutes6({ run = runHidden } = {}) {
  return readRoutes(6, parseRoutePrint6, run);
}

// ---- NAT-PMP (RFC 6886) and PCP (RFC 6887) -----------------------------------

const NATPMP_RESULTS = {
  1: '지원하지 않는 버전', 2: '허용되지 않음', 3: '공유기 네트워크 오류', 4: '공유기 자원 부족', 5: '지원하지 않는 요청',
};
const PCP_RESULTS = {
  1: '지원하지 않는 버전', 2: '허용되지 않음', 3: '잘못된 요청', 4: '지원하지 않는 요청', 5: '지원하지 않는 옵션',
  6: '잘못된 옵션', 7: '공유기 네트워크 오류', 8: '공유기 자원 부족', 9: '지원하지 않는 프로토콜',
  10: '사용 한도 초과', 11: '외부 주소를 줄 수 없음', 12: '주소 불일치', 13: '원격 상대 수 초과',
};
// Where gateways announce a new external address or a restart (RFC 6886 3.2.1, RFC 6887 14.1.3).
const ANNOUNCE_GROUPS = { 4: '224.0.0.1', 6: 'ff02::1' };
const ANNOUNCE_PORT = 5350;

class NoAnswer extends Error {}
class Refused extends Error {
  constructor(method, code) {
    const table = method === 'pcp' ? PCP_RESULTS : NATPMP_RESULTS;
    super(`${table[code] || '알 수 없는 오류'} (코드 ${code})`);
    this.code = code;
  }
}

const V4_MAPPED_PREFIX = Buffer.from([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff]);

// The 16-byte form PCP carries: IPv4 as an IPv4-mapped IPv6 address.
function addressBytes(address) {
  const plain = address.replace(/%.*$/, '');
  if (net.isIPv4(plain)) return Buffer.concat([V4_MAPPED_PREFIX, Buffer.from(plain.split('.').map(Number))]);
  const b = Buffer.alloc(16);
  parseV6(plain).forEach((g, i) => b.writeUInt16BE(g, 2 * i));
  return b;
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

function bytesToAddress(b) {
  if (b.subarray(0, 12).equals(V4_MAPPED_PREFIX)) return [...b.subarray(12, 16)].join('.');
  const groups = [];
  for (let i = 0; i < 16; i += 2) groups.push(b.readUInt16BE(i));
  return v6Text(groups);
}

function canonicalAddress(text) {
  const plain = text.replace(/%.*$/, '');
  return net.isIPv6(plain) ? v6Text(parseV6(plain)) : plain;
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

// A gateway's unsolicited news: NAT-PMP's address answer or PCP's ANNOUNCE.
function readAnnouncement(msg) {
  const pcp = readPcpAnswer(msg);
  if (pcp) return pcp.opcode === 0 && pcp.result === 0 ? { protocol: 'pcp', epoch: pcp.epoch } : null;
  const natpmp = readNatpmpAnswer(msg);
  if (natpmp && natpmp.opcode === 0 && natpmp.result === 0 && natpmp.externalAddress) {
    return { protocol: 'nat-pmp', epoch: natpmp.epoch, externalAddress: natpmp.externalAddress };
  }
  return null;
}

function checkPort(port, what) {
  if (!Number.isInteger(port) || port < 1 || port > 65535) throw new Error(`${what} 번호가 올바르지 않습니다: ${port}`);
}

// An IPv4 gateway maps a port of this computer; an IPv6 gateway (PCP only)
// opens a pinhole in its firewall for `localAddress`, which the requests come from.
function createPortMapper({
  gateway, internalPort, lifetime = 120, socketFactory, localAddress,
  port = 5351, retryMs = 250, tries = 4, methods,
  announce = { port: ANNOUNCE_PORT }, announceDelayMs = 5000,
} = {}) {
  const family = net.isIPv4(gateway) ? 4 : net.isIPv6(gateway) ? 6 : 0;
  if (!family) throw new Error('공유기 주소가 올바르지 않습니다.');
  if (localAddress !== undefined && net.isIP(localAddress) !== family) throw new Error('이 컴퓨터의 주소가 올바르지 않습니다.');
  checkPort(internalPort, '포트');
  if (!Number.isInteger(lifetime) || lifetime < 1) throw new Error('유지 시간이 올바르지 않습니다.');
  const useMethods = methods || (family === 4 ? ['pcp', 'nat-pmp'] : ['pcp']);
  const gatewayAddress = canonicalAddress(gateway);

  const mapper = new EventEmitter();
  let socket = null;
  let listener = null;
  let waiter = null;
  let queue = Promise.resolve();
  let timer = null;
  let state = 'idle';
  let current = null; // { method, externalAddress, externalPort, lifetime }
  let expiresAt = 0;
  let epoch = null; // { server, at }
  const nonce = crypto.randomBytes(12);

  const fromGateway = (rinfo) => canonicalAddress(rinfo.address) === gatewayAddress && rinfo.port === port;

  function open() {
    if (socket) return Promise.resolve();
    return new Promise((resolve, reject) => {
      socket = socketFactory ? socketFactory() : dgram.createSocket(family === 4 ? 'udp4' : 'udp6');
      socket.on('message', (msg, rinfo) => {
        // Only the gateway's own service may answer.
        if (fromGateway(rinfo) && waiter) waiter(msg);
      });
      socket.on('error', () => {});
      const connect = () => {
        try {
          socket.connect(port, gateway, (err) => (err ? reject(err) : resolve()));
        } catch (err) { reject(err); }
      };
      if (localAddress) socket.bind(0, localAddress, connect);
      else connect();
    });
  }

  function close() {
    for (const s of [socket, listener]) {
      if (s) { try { s.close(); } catch (_) { /* already closed */ } }
    }
    socket = null;
    listener = null;
  }

  // Best effort: without it the mapping still holds and renewals still run.
  function listenForAnnouncements() {
    if (!announce || listener) return;
    const group = announce.address || ANNOUNCE_GROUPS[family];
    const multicast = group === ANNOUNCE_GROUPS[family];
    listener = dgram.createSocket({ type: family === 4 ? 'udp4' : 'udp6', reuseAddr: true });
    listener.on('error', () => {});
    listener.on('message', (msg, rinfo) => {
      if (state !== 'mapped' || !fromGateway(rinfo) || !readAnnouncement(msg)) return;
      // RFC 6887 14.1.3: a random wait, so that not every client asks at once.
      schedule(Math.random() * announceDelayMs);
    });
    try {
      listener.bind(announce.port, multicast ? undefined : group, () => {
        if (!multicast) return;
        try { listener.addMembership(group); } catch (_) { /* unicast answers only */ }
      });
    } catch (_) { /* port not available */ }
  }

  // One request at a time; retransmitted with doubling waits, bounded by `tries`.
  function exchange(request, accept) {
    const run = () => new Promise((resolve, reject) => {
      let attempt = 0;
      let t = null;
      const finish = (fn, v) => { clearTimeout(t); waiter = null; fn(v); };
      waiter = (msg) => {
        let r;
        try { r = accept(msg); } catch (err) { finish(reject, err); return; }
        if (r !== undefined) finish(resolve, r);
      };
      const send = () => {
        if (attempt === tries || !socket) { finish(reject, new NoAnswer('응답 없음')); return; }
        const wait = retryMs * 2 ** attempt;
        attempt += 1;
        socket.send(request, () => {});
        t = setTimeout(send, wait);
      };
      send();
    });
    const p = queue.then(run);
    queue = p.catch(() => {});
    return p;
  }

  // Both RFCs: an epoch that fell behind the time we saw pass means the
  // gateway restarted and lost its mappings.
  function noteEpoch(server) {
    const now = Date.now();
    let reset = false;
    if (epoch) {
      const c = (now - epoch.at) / 1000;
      const s = server - epoch.server;
      reset = server + 1 < epoch.server || c + 2 < s - s / 16 || s + 2 < c - c / 16;
    }
    epoch = { server, at: now };
    return reset;
  }

  function pcpRequest(life, suggestPort, suggestAddress) {
    const own = socket.address().address;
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

  function pcpAccept(msg) {
    if (msg.length >= 4 && msg[0] === 0 && (msg[1] & 0x80)) return { fallback: true };
    const a = readPcpAnswer(msg);
    if (!a || a.opcode !== 1 || !a.nonce.equals(nonce) || a.protocol !== 6 || a.internalPort !== internalPort) return undefined;
    if (a.result === 1) return { fallback: true };
    if (a.result !== 0) throw new Refused('pcp', a.result);
    return a;
  }

  function natpmpAccept(opcode) {
    return (msg) => {
      const a = readNatpmpAnswer(msg);
      if (!a || a.opcode !== opcode) return undefined;
      if (a.result !== 0) throw new Refused('nat-pmp', a.result);
      if (opcode === 2 && a.internalPort !== internalPort) return undefined;
      return a;
    };
  }

  function natpmpMap(life, suggestPort) {
    const b = Buffer.alloc(12);
    b[1] = 2;
    b.writeUInt16BE(internalPort, 4);
    b.writeUInt16BE(suggestPort, 6);
    b.writeUInt32BE(life, 8);
    return exchange(b, natpmpAccept(2));
  }

  async function mapWith(method, suggestPort, suggestAddress) {
    if (method === 'pcp') {
      const r = await exchange(pcpRequest(lifetime, suggestPort, suggestAddress), pcpAccept);
      if (r.fallback) return r;
      const reset = noteEpoch(r.epoch);
      return { method, externalAddress: r.externalAddress, externalPort: r.externalPort, lifetime: r.lifetime, reset };
    }
    const m = await natpmpMap(lifetime, suggestPort);
    // The address is asked for at every renewal: the mapping answer does not carry it.
    const a = await exchange(Buffer.from([0, 0]), natpmpAccept(0));
    const reset = noteEpoch(m.epoch) || noteEpoch(a.epoch);
    return { method, externalAddress: a.externalAddress, externalPort: m.externalPort, lifetime: m.lifetime, reset };
  }

  function schedule(delayMs) {
    clearTimeout(timer);
    timer = setTimeout(renew, Math.max(500, delayMs));
    timer.unref();
  }

  function accepted(r) {
    if (!r.lifetime) throw new Error('공유기가 유지 시간 0으로 응답했습니다.');
    const changed = current && (current.externalAddress !== r.externalAddress || current.externalPort !== r.externalPort);
    current = { method: r.method, externalAddress: r.externalAddress, externalPort: r.externalPort, lifetime: r.lifetime };
    expiresAt = Date.now() + r.lifetime * 1000;
    schedule(r.lifetime * 500);
    if (changed) mapper.emit('changed', { ...current });
    return { ...current };
  }

  async function renew() {
    if (state !== 'mapped') return;
    let err;
    try {
      const r = await mapWith(current.method, current.externalPort,
        current.method === 'pcp' ? current.externalAddress : null);
      if (state !== 'mapped') return;
      if (!r.fallback) { accepted(r); return; }
      err = new Refused(current.method, 1);
    } catch (e) {
      if (state !== 'mapped') return;
      err = e;
    }
    const left = expiresAt - Date.now();
    if (err instanceof NoAnswer && left > 1000) {
      // The mapping still holds: keep trying until it runs out.
      schedule(Math.min(left / 2, 10000));
      return;
    }
    state = 'lost';
    clearTimeout(timer);
    mapper.emit('lost', new Error(`포트 연결 유지에 실패했습니다: ${err.message}`));
  }

  let starting = null;
  mapper.start = () => {
    if (state !== 'idle') return Promise.reject(new Error('이미 시작한 포트 연결입니다.'));
    state = 'starting';
    starting = doStart();
    return starting;
  };

  async function doStart() {
    try {
      await open();
    } catch (err) {
      state = 'idle';
      close();
      throw new Error(`공유기(${gateway})에 연결하지 못했습니다: ${err.message}`);
    }
    const problems = [];
    for (const method of useMethods) {
      try {
        const r = await mapWith(method, internalPort, null);
        if (r.fallback) { problems.push(`PCP: ${PCP_RESULTS[1]}`); continue; }
        state = 'mapped';
        const mapped = accepted(r);
        listenForAnnouncements();
        return mapped;
      } catch (err) {
        problems.push(`${method === 'pcp' ? 'PCP' : 'NAT-PMP'}: ${err.message}`);
      }
    }
    state = 'idle';
    close();
    throw new Error(`공유기가 포트를 열어 주지 않았습니다 (${problems.join(', ')}).`);
  }

  // Resolves { deleted } and never throws: an undeleted mapping still runs out.
  mapper.stop = async () => {
    if (starting) await starting.catch(() => {});
    const had = state === 'mapped' || state === 'lost';
    state = 'stopped';
    clearTimeout(timer);
    let deleted = false;
    if (had && socket && current) {
      try {
        if (current.method === 'pcp') {
          const b = pcpRequest(0, current.externalPort, current.externalAddress);
          const r = await exchange(b, pcpAccept);
          deleted = !r.fallback;
        } else {
          await natpmpMap(0, 0);
          deleted = true;
        }
      } catch (_) { /* left to expire */ }
    }
    close();
    current = null;
    return { deleted };
  };

  mapper.current = () => (current ? { ...current } : null);
  return mapper;
}

// ---- what only PowerShell tells ---------------------------------------------------

// The words of a command's output, or none when it cannot run.
async function powerShellWords(script, run) {
  try {
    const out = await run(systemProgram('WindowsPowerShell', 'v1.0', 'powershell.exe'), ['-NoProfile', '-NonInteractive', '-Command', script]);
    return String(out).split(/\s+/).filter(Boolean);
  } catch (_) {
    return [];
  }
}

// Windows' privacy addresses (RFC 8981) are replaced within a day, so they are no
// address to hand out.
async function temporaryIpv6Addresses({ run = runHidden } = {}) {
  const words = await powerShellWords('Get-NetIPAddress -AddressFamily IPv6 -SuffixOrigin Random -ErrorAction SilentlyContinue | ForEach-Object { $_.IPAddress }', run);
  return new Set(words.filter((t) => net.isIPv6(t.replace(/%.*$/, ''))).map(canonicalAddress));
}

// The category Windows gives the network of the adapter that holds this IPv4
// address: "Public", "Private" or "DomainAuthenticated" (names that Windows does
// not translate), or "" when it cannot tell. Only the default route's adapter
// says where friends come in: a virtual or VPN adapter's profile does not.
async function networkCategory(interfaceAddress, { run = runHidden } = {}) {
  // Goes into the script: nothing but a plain address may.
  if (!IPV4.test(interfaceAddress) || !net.isIPv4(interfaceAddress)) return '';
  const words = await powerShellWords(
    `$a = Get-NetIPAddress -IPAddress '${interfaceAddress}' -ErrorAction SilentlyContinue | Select-Object -First 1; `
    + 'if ($a) { Get-NetConnectionProfile -InterfaceIndex $a.InterfaceIndex -ErrorAction SilentlyContinue | ForEach-Object { [string]$_.NetworkCategory } }',
    run,
  );
  return words.find((w) => /^(Public|Private|DomainAuthenticated)$/.test(w)) || '';
}

// ---- IPv6 addresses of this computer ----------------------------------------------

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

module.exports = {
  classifyAddress,
  canonicalAddress,
  parseRoutePrint,
  parseRoutePrint6,
  defaultRoutes,
  defaultRoutes6,
  readPcpAnswer,
  readNatpmpAnswer,
  readAnnouncement,
  createPortMapper,
  temporaryIpv6Addresses,
  networkCategory,
  checkIpv6,
  systemProgram,
};
