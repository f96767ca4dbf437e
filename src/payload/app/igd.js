'use strict';
// UPnP IGD port mapping, trusting nothing but the default gateway's own address.

const dgram = require('dgram');
const http = require('http');
const net = require('net');
const { EventEmitter } = require('events');

const SERVICE_TYPES = [
  'urn:schemas-upnp-org:service:WANIPConnection:2',
  'urn:schemas-upnp-org:service:WANIPConnection:1',
  'urn:schemas-upnp-org:service:WANPPPConnection:1',
];
const SEARCH_TARGETS = [
  'urn:schemas-upnp-org:device:InternetGatewayDevice:1',
  'urn:schemas-upnp-org:device:InternetGatewayDevice:2',
  'urn:schemas-upnp-org:service:WANIPConnection:1',
];
const PINHOLE_SERVICE = 'urn:schemas-upnp-org:service:WANIPv6FirewallControl:1';
const MAX_BODY = 256 * 1024;
// Enough for any home router's table; a longer one is not read to its end.
const MAX_ENTRIES = 256;
const MAX_NODES = 5000;
const MAX_DEPTH = 32;

// ---- XML: just enough for device descriptions and SOAP answers ---------------

const ENTITIES = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

function decodeText(s) {
  return s.replace(/&(#x[0-9a-fA-F]{1,6}|#[0-9]{1,7}|lt|gt|amp|quot|apos);/g, (all, e) => {
    if (e[0] !== '#') return ENTITIES[e];
    const cp = e[1] === 'x' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
    return cp > 0 && cp <= 0x10ffff ? String.fromCodePoint(cp) : all;
  });
}

function badXml() {
  return new Error('공유기가 보낸 XML을 읽을 수 없습니다.');
}

// No DTDs, so no entity expansion of any kind; bounded size, depth and node count.
function parseXml(text) {
  if (text.length > MAX_BODY) throw badXml();
  const root = { name: '#root', children: [], text: '' };
  const stack = [root];
  let nodes = 0;
  let i = 0;
  while (i < text.length) {
    const lt = text.indexOf('<', i);
    const top = stack[stack.length - 1];
    const chunk = lt < 0 ? text.slice(i) : text.slice(i, lt);
    if (chunk) top.text += decodeText(chunk);
    if (lt < 0) break;
    const skipTo = (open, close) => {
      const end = text.indexOf(close, lt + open.length);
      if (end < 0) throw badXml();
      return end;
    };
    if (text.startsWith('<!--', lt)) { i = skipTo('<!--', '-->') + 3; continue; }
    if (text.startsWith('<![CDATA[', lt)) {
      const end = skipTo('<![CDATA[', ']]>');
      top.text += text.slice(lt + 9, end);
      i = end + 3;
      continue;
    }
    if (text.startsWith('<?', lt)) { i = skipTo('<?', '?>') + 2; continue; }
    if (text.startsWith('<!', lt)) throw badXml(); // DOCTYPE, ENTITY
    let gt = lt + 1;
    let quote = null;
    for (; gt < text.length; gt += 1) {
      const ch = text[gt];
      if (quote) { if (ch === quote) quote = null; } else if (ch === '"' || ch === "'") quote = ch; else if (ch === '>') break;
    }
    if (gt >= text.length) throw badXml();
    const tag = text.slice(lt + 1, gt);
    i = gt + 1;
    const localName = (n) => n.slice(n.indexOf(':') + 1);
    if (tag[0] === '/') {
      const closed = stack.pop();
      if (stack.length === 0 || closed.name !== localName(tag.slice(1).trim())) throw badXml();
      continue;
    }
    const m = /^([A-Za-z_][\w.:-]*)/.exec(tag);
    if (!m) throw badXml();
    const node = { name: localName(m[1]), children: [], text: '' };
    top.children.push(node);
    nodes += 1;
    if (nodes > MAX_NODES || stack.length > MAX_DEPTH) throw badXml();
    if (!tag.endsWith('/')) stack.push(node);
  }
  if (stack.length !== 1) throw badXml();
  return root;
}

function* walk(node) {
  for (const c of node.children) { yield c; yield* walk(c); }
}

function find(node, name) {
  for (const n of walk(node)) if (n.name === name) return n;
  return null;
}

function textOf(node, name) {
  const n = find(node, name);
  return n ? n.text.trim() : null;
}

function escapeXml(s) {
  const named = { '<': '&lt;', '>': '&gt;', '&': '&amp;', '"': '&quot;', "'": '&apos;' };
  return String(s).replace(/[<>&"']/g, (c) => named[c]);
}

// Router-supplied text shown to the user: printable and short.
function shown(s) {
  return String(s).replace(/[\u0000-\u001f\u007f]/g, ' ').slice(0, 60);
}

// ---- HTTP at the gateway only --------------------------------------------------

function atGateway(url, gateway) {
  return url.protocol === 'http:' && url.hostname === gateway && !url.username && !url.password;
}

// `target` is a URL or, for a scoped IPv6 address that no URL can hold, the same
// fields with the bare address as hostname. `localAddress` picks the address the
// request comes from.
function request(target, { method = 'GET', headers = {}, body, timeoutMs = 5000, localAddress } = {}) {
  return new Promise((resolve, reject) => {
    const h = { ...headers };
    if (body !== undefined) h['Content-Length'] = Buffer.byteLength(body);
    const req = http.request({
      host: target.hostname.replace(/^\[(.*)\]$/, '$1'), port: target.port || 80, path: target.pathname + target.search,
      method, headers: h, agent: false, localAddress,
    }, (res) => {
      const chunks = [];
      let size = 0;
      res.on('data', (c) => {
        size += c.length;
        if (size > MAX_BODY) req.destroy(new Error('공유기의 응답이 너무 큽니다.'));
        else chunks.push(c);
      });
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
      res.on('error', reject);
    });
    req.setTimeout(timeoutMs, () => req.destroy(new Error('공유기가 제때 응답하지 않았습니다.')));
    req.on('error', reject);
    req.end(body);
  });
}

async function fetchDescription(target, options) {
  const res = await request(target, options);
  // Redirects are not followed: the description must come from the gateway itself.
  if (res.status !== 200) throw new Error(`장치 설명을 받지 못했습니다 (HTTP ${res.status}).`);
  return parseXml(res.body);
}

async function describe(location, gateway, timeoutMs) {
  const doc = await fetchDescription(location, { timeoutMs });
  let base = location;
  const urlBase = textOf(doc, 'URLBase');
  if (urlBase) { try { base = new URL(urlBase); } catch (_) { /* keep location */ } }
  const services = [...walk(doc)].filter((n) => n.name === 'service');
  const controlOf = (type) => {
    for (const s of services) {
      if (textOf(s, 'serviceType') !== type) continue;
      let control;
      try { control = new URL(textOf(s, 'controlURL') || '', base); } catch (_) { continue; }
      if (atGateway(control, gateway)) return control;
    }
    return null;
  };
  const pinhole = controlOf(PINHOLE_SERVICE);
  for (const type of SERVICE_TYPES) {
    const control = controlOf(type);
    if (!control) continue;
    return {
      gateway, location: location.href, controlURL: control.href, serviceType: type,
      friendlyName: shown(textOf(doc, 'friendlyName') || ''),
      udn: textOf(doc, 'UDN') || '',
      pinholeControlURL: pinhole ? pinhole.href : null,
    };
  }
  throw new Error('공유기에서 쓸 수 있는 WAN 연결 서비스를 찾지 못했습니다.');
}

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

// ---- SOAP -----------------------------------------------------------------------

const UPNP_ERRORS = {
  402: '잘못된 인수', 501: '요청 실행 실패', 606: '권한 없음', 714: '해당 포트 연결 없음', 716: '외부 포트 지정 필요',
  718: '다른 연결과 충돌', 724: '내부·외부 포트가 같아야 함', 725: '영구 연결만 지원', 728: '남은 연결 자리 없음',
  729: '다른 방식의 설정과 충돌', 701: '방화벽에 구멍을 낼 수 없음', 702: '방화벽 구멍 자리 없음', 704: '해당 방화벽 구멍 없음',
};

function soap(device, action, args, timeoutMs = 5000) {
  const url = new URL(device.controlURL);
  if (!atGateway(url, device.gateway)) return Promise.reject(new Error('공유기 주소가 아닌 곳으로는 요청하지 않습니다.'));
  return soapAt(url, device.serviceType, action, args, { timeoutMs });
}

async function soapAt(url, serviceType, action, args, { timeoutMs = 5000, localAddress } = {}) {
  const params = args.map(([k, v]) => `<${k}>${escapeXml(v)}</${k}>`).join('');
  const body = '<?xml version="1.0" encoding="utf-8"?>\r\n'
    + '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">'
    + `<s:Body><u:${action} xmlns:u="${serviceType}">${params}</u:${action}></s:Body></s:Envelope>\r\n`;
  const res = await request(url, {
    method: 'POST',
    headers: { 'Content-Type': 'text/xml; charset="utf-8"', SOAPAction: `"${serviceType}#${action}"` },
    body,
    timeoutMs,
    localAddress,
  });
  let doc = null;
  try { doc = parseXml(res.body); } catch (_) { /* reported below */ }
  const answer = doc && res.status === 200 ? find(doc, `${action}Response`) : null;
  if (answer) return Object.fromEntries(answer.children.map((c) => [c.name, c.text.trim()]));
  const code = doc && Number(textOf(doc, 'errorCode'));
  if (code) {
    const err = new Error(`공유기가 ${action} 요청을 거절했습니다: 오류 ${code} ${UPNP_ERRORS[code] || shown(textOf(doc, 'errorDescription') || '')}`.trim());
    err.code = code;
    throw err;
  }
  throw new Error(`공유기가 ${action} 요청에 알 수 없는 응답을 보냈습니다 (HTTP ${res.status}).`);
}

async function externalAddress(device) {
  const r = await soap(device, 'GetExternalIPAddress', []);
  if (!net.isIPv4(r.NewExternalIPAddress || '')) throw new Error('공유기가 외부 주소를 알려 주지 않았습니다.');
  return r.NewExternalIPAddress;
}

// Something held on the router that runs out unless renewed at half its time: a
// port mapping or a pinhole. `acquire` and `refresh` give the seconds it now
// holds (0: it never runs out, and is only checked again after `checkSeconds`).
function renewing({ acquire, refresh, release, checkSeconds }) {
  const held = new EventEmitter();
  let state = 'idle';
  let timer = null;
  let expiresAt = 0;
  let starting = null;

  function wake(ms) {
    clearTimeout(timer);
    timer = setTimeout(renewSoon, Math.max(500, ms));
    timer.unref();
  }

  function holds(seconds) {
    expiresAt = seconds ? Date.now() + seconds * 1000 : Infinity;
    wake((seconds || checkSeconds) * 500);
  }

  async function renewSoon() {
    try {
      await held.renew();
    } catch (err) {
      if (state !== 'active') return;
      const left = expiresAt - Date.now();
      if (!err.code && !err.taken && left > 2000) { wake(Math.min(left / 2, 10000)); return; }
      state = 'lost';
      held.emit('lost', err);
    }
  }

  held.start = () => {
    if (state !== 'idle') return Promise.reject(new Error('이미 시작한 포트 연결입니다.'));
    state = 'starting';
    starting = acquire().then((r) => {
      state = 'active';
      holds(r.seconds);
      return r.result;
    }, (err) => {
      state = 'idle';
      throw err;
    });
    return starting;
  };

  held.renew = async () => {
    if (state !== 'active') return;
    const seconds = await refresh();
    if (state === 'active') holds(seconds);
  };

  // Never throws: what is left behind still runs out with its lease.
  held.stop = async () => {
    if (starting) await starting.catch(() => {});
    const had = state !== 'idle';
    state = 'stopped';
    clearTimeout(timer);
    if (!had) return { deleted: false };
    try {
      return await release();
    } catch (err) {
      return { deleted: false, error: err.message };
    }
  };

  return held;
}

function createLease(device, {
  externalPort, internalPort, internalClient, ownerTag, leaseSeconds = 120,
} = {}) {
  for (const p of [externalPort, internalPort]) {
    if (!Number.isInteger(p) || p < 1 || p > 65535) throw new Error(`포트 번호가 올바르지 않습니다: ${p}`);
  }
  if (!net.isIPv4(internalClient)) throw new Error('이 컴퓨터의 내부 주소가 올바르지 않습니다.');
  if (typeof ownerTag !== 'string' || !ownerTag) throw new Error('연결 설명이 비어 있습니다.');
  if (!Number.isInteger(leaseSeconds) || leaseSeconds < 1) throw new Error('유지 시간이 올바르지 않습니다.');

  const key = [['NewRemoteHost', ''], ['NewExternalPort', externalPort], ['NewProtocol', 'TCP']];
  let seconds = leaseSeconds;
  let address = null;

  const taken = (description) => Object.assign(new Error(`외부 포트 ${externalPort}번은 이미 다른 프로그램이 공유기에 등록해 쓰고 있습니다`
    + `${description ? ` ("${shown(description)}")` : ''}. 그 설정은 바꾸지 않았습니다.`), { taken: true });

  async function holder() {
    try {
      const r = await soap(device, 'GetSpecificPortMappingEntry', key);
      return { exists: true, ours: r.NewPortMappingDescription === ownerTag, ...r };
    } catch (err) {
      if (err.code === 714) return { exists: false };
      throw err;
    }
  }

  async function put() {
    const h = await holder();
    if (h.exists && !h.ours) throw taken(h.NewPortMappingDescription);
    // Our own entry for an old address of this computer: routers refuse to re-point it.
    if (h.exists && h.NewInternalClient !== internalClient) await soap(device, 'DeletePortMapping', key);
    const add = (s) => soap(device, 'AddPortMapping', [...key,
      ['NewInternalPort', internalPort], ['NewInternalClient', internalClient], ['NewEnabled', 1],
      ['NewPortMappingDescription', ownerTag], ['NewLeaseDuration', s]]);
    try {
      await add(seconds);
    } catch (err) {
      if (err.code === 718) throw taken('');
      if (err.code !== 725 || seconds === 0) throw err;
      seconds = 0; // permanent; stop() removes it
      await add(0);
    }
  }

  // The router's address may change under a mapping that stays: read at every renewal.
  async function readAddress() {
    try { return await externalAddress(device); } catch (_) { return address; }
  }

  const lease = renewing({
    checkSeconds: leaseSeconds,
    acquire: async () => {
      await put();
      address = await readAddress();
      return { seconds, result: { externalPort, leaseSeconds: seconds, externalAddress: address } };
    },
    refresh: async () => {
      await put();
      const now = await readAddress();
      if (now !== address) {
        address = now;
        lease.emit('changed', { externalAddress: now, externalPort });
      }
      return seconds;
    },
    release: async () => {
      const h = await holder();
      if (!h.exists || !h.ours) return { deleted: false };
      await soap(device, 'DeletePortMapping', key);
      return { deleted: true };
    },
  });
  return lease;
}

// An inbound pinhole in the router's IPv6 firewall (IGD 2's WANIPv6FirewallControl).
// Routers let a client open one only for its own address, so every request comes
// from `internalClient` to the router's IPv6 address `gateway6`; the description
// there must name the same device that was found over IPv4.
function createPinhole(device, {
  gateway6, internalClient, internalPort, leaseSeconds = 120,
} = {}) {
  if (!net.isIPv6(String(gateway6).replace(/%.*$/, ''))) throw new Error('IPv6 공유기 주소가 올바르지 않습니다.');
  if (!net.isIPv6(internalClient)) throw new Error('이 컴퓨터의 IPv6 주소가 올바르지 않습니다.');
  if (!Number.isInteger(internalPort) || internalPort < 1 || internalPort > 65535) throw new Error(`포트 번호가 올바르지 않습니다: ${internalPort}`);
  if (!Number.isInteger(leaseSeconds) || leaseSeconds < 1 || leaseSeconds > 86400) throw new Error('유지 시간이 올바르지 않습니다.');

  const at6 = (url) => ({ hostname: gateway6, port: url.port, pathname: url.pathname, search: url.search });
  const call = (action, args) => soapAt(at6(new URL(device.pinholeControlURL)), PINHOLE_SERVICE, action, args, { localAddress: internalClient });
  let id = null;

  async function add() {
    const r = await call('AddPinhole', [['RemoteHost', ''], ['RemotePort', 0], ['InternalClient', internalClient],
      ['InternalPort', internalPort], ['Protocol', 6], ['LeaseTime', leaseSeconds]]);
    if (!/^\d{1,5}$/.test(r.UniqueID || '')) throw new Error('공유기가 방화벽 구멍의 번호를 알려 주지 않았습니다.');
    id = r.UniqueID;
  }

  return renewing({
    checkSeconds: leaseSeconds,
    acquire: async () => {
      if (!device.pinholeControlURL) throw new Error('공유기가 UPnP로 IPv6 방화벽을 열어 주지 않습니다.');
      let doc;
      try {
        doc = await fetchDescription(at6(new URL(device.location)), { localAddress: internalClient });
      } catch (err) {
        throw new Error(`IPv6로 공유기에 연결하지 못했습니다: ${err.message}`);
      }
      if (!device.udn || textOf(doc, 'UDN') !== device.udn) throw new Error('IPv6 공유기가 UPnP 공유기와 같은 장치가 아닙니다.');
      const status = await call('GetFirewallStatus', []);
      if (status.FirewallEnabled === '0') return { seconds: 0, result: { firewall: false, leaseSeconds: 0 } };
      if (status.InboundPinholeAllowed !== '1') throw new Error('공유기가 IPv6 방화벽을 여는 것을 허용하지 않습니다.');
      await add();
      return { seconds: leaseSeconds, result: { firewall: true, leaseSeconds } };
    },
    refresh: async () => {
      if (id === null) return 0;
      try {
        await call('UpdatePinhole', [['UniqueID', id], ['NewLeaseTime', leaseSeconds]]);
      } catch (err) {
        if (err.code !== 704) throw err;
        await add(); // the router lost it, e.g. in a restart
      }
      return leaseSeconds;
    },
    release: async () => {
      if (id === null) return { deleted: false };
      await call('DeletePinhole', [['UniqueID', id]]);
      return { deleted: true };
    },
  });
}

// Mappings for this computer that an earlier run left behind (a crash, a power
// cut) and that `isStale` recognises by their description. The table is read
// first and changed afterwards, since a deletion shifts the entries' indexes.
async function removeStaleMappings(device, { internalClient, isStale }) {
  const stale = [];
  for (let i = 0; i < MAX_ENTRIES; i += 1) {
    let e;
    try {
      e = await soap(device, 'GetGenericPortMappingEntry', [['NewPortMappingIndex', i]]);
    } catch (err) {
      if (err.code) break; // past the end (713), or a router that does not list its table
      throw err;
    }
    if (e.NewInternalClient === internalClient && isStale(e.NewPortMappingDescription || '')) stale.push(e);
  }
  const removed = [];
  for (const e of stale) {
    try {
      await soap(device, 'DeletePortMapping', [['NewRemoteHost', e.NewRemoteHost || ''], ['NewExternalPort', e.NewExternalPort], ['NewProtocol', e.NewProtocol]]);
      removed.push({ externalPort: Number(e.NewExternalPort), protocol: e.NewProtocol, description: shown(e.NewPortMappingDescription || '') });
    } catch (_) { /* left to the next start */ }
  }
  return removed;
}

module.exports = {
  discover, externalAddress, createLease, createPinhole, removeStaleMappings, parseXml, ssdpLocation,
};
