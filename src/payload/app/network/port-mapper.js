'use strict';

// Owns one port mapping's life on the gateway: asked for by PCP or NAT-PMP in turn,
// renewed at half its lifetime or at the gateway's news, reported when it changes
// or is lost, and deleted at stop.

const net = require('net');
const { EventEmitter } = require('events');
const { checkPort } = require('./port-number');
const { NoAnswer, Refused, PCP_RESULTS } = require('./gateway-errors');
const { gatewayChannel } = require('./gateway-channel');
const { mappingRequests } = require('./mapping-requests');
const { ANNOUNCE_PORT, listenForAnnouncements } = require('./announcements');

// The gateway's address family; throws at an argument no mapping could be made with.
function checkedFamily({ gateway, localAddress, internalPort, lifetime }) {
  const family = net.isIPv4(gateway) ? 4 : net.isIPv6(gateway) ? 6 : 0;
  if (!family) throw new Error('공유기 주소가 올바르지 않습니다.');
  if (localAddress !== undefined && net.isIP(localAddress) !== family) throw new Error('이 컴퓨터의 주소가 올바르지 않습니다.');
  checkPort(internalPort, '포트');
  if (!Number.isInteger(lifetime) || lifetime < 1) throw new Error('유지 시간이 올바르지 않습니다.');
  return family;
}

// An IPv4 gateway maps a port of this computer; an IPv6 gateway (PCP only)
// opens a pinhole in its firewall for `localAddress`, which the requests come from.
function createPortMapper({
  gateway, internalPort, lifetime = 120, socketFactory, localAddress,
  port = 5351, retryMs = 250, tries = 4, methods,
  announce = { port: ANNOUNCE_PORT }, announceDelayMs = 5000,
} = {}) {
  const family = checkedFamily({ gateway, localAddress, internalPort, lifetime });
  const useMethods = methods || (family === 4 ? ['pcp', 'nat-pmp'] : ['pcp']);
  const channel = gatewayChannel({ family, gateway, port, localAddress, socketFactory, retryMs, tries });
  const requests = mappingRequests({ channel, family, internalPort, lifetime });

  const mapper = new EventEmitter();
  let announcements = null;
  let timer = null;
  let state = 'idle';
  let current = null; // { method, externalAddress, externalPort, lifetime }
  let expiresAt = 0;
  let starting = null;

  function close() {
    channel.close();
    if (announcements) announcements.close();
    announcements = null;
  }

  function listen() {
    if (announcements) return;
    announcements = listenForAnnouncements({
      family,
      announce,
      fromGateway: channel.fromGateway,
      onNews: () => {
        // RFC 6887 14.1.3: a random wait, so that not every client asks at once.
        if (state === 'mapped') schedule(Math.random() * announceDelayMs);
      },
    });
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
      const r = await requests.map(current.method, current.externalPort,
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

  async function doStart() {
    try {
      await channel.open();
    } catch (err) {
      state = 'idle';
      close();
      throw new Error(`공유기(${gateway})에 연결하지 못했습니다: ${err.message}`);
    }
    const problems = [];
    for (const method of useMethods) {
      try {
        const r = await requests.map(method, internalPort, null);
        if (r.fallback) { problems.push(`PCP: ${PCP_RESULTS[1]}`); continue; }
        state = 'mapped';
        const mapped = accepted(r);
        listen();
        return mapped;
      } catch (err) {
        problems.push(`${method === 'pcp' ? 'PCP' : 'NAT-PMP'}: ${err.message}`);
      }
    }
    state = 'idle';
    close();
    throw new Error(`공유기가 포트를 열어 주지 않았습니다 (${problems.join(', ')}).`);
  }

  mapper.start = () => {
    if (state !== 'idle') return Promise.reject(new Error('이미 시작한 포트 연결입니다.'));
    state = 'starting';
    starting = doStart();
    return starting;
  };

  // Resolves { deleted } and never throws: an undeleted mapping still runs out.
  mapper.stop = async () => {
    if (starting) await starting.catch(() => {});
    const had = state === 'mapped' || state === 'lost';
    state = 'stopped';
    clearTimeout(timer);
    let deleted = false;
    if (had && channel.isOpen() && current) {
      try {
        deleted = await requests.remove(current);
      } catch (_) { /* left to expire */ }
    }
    close();
    current = null;
    return { deleted };
  };

  mapper.current = () => (current ? { ...current } : null);
  return mapper;
}

module.exports = { createPortMapper };
