'use strict';
// The server's name under the dynamic DNS zone: checking it and updating it.
// The token is the user's credential: it lives only in the caller's memory and
// never reaches a message, a log or a return value.

const dns = require('dns');
const net = require('net');

const ZONE = 'duckdns.org';
// Where the user signs in for the token.
const SITE = 'https://www.duckdns.org/';
const UPDATE_URL = 'https://www.duckdns.org/update';
const GAME_PORT = 25565;

function validateName(label) {
  if (typeof label !== 'string' || label === '') return '주소 앞부분을 입력하세요.';
  if (label.length > 63) return '주소 앞부분은 63자 이하여야 합니다.';
  if (!/^[a-z0-9-]+$/.test(label)) return '주소 앞부분에는 영문 소문자, 숫자, 하이픈(-)만 쓸 수 있습니다.';
  if (label.startsWith('-') || label.endsWith('-')) return '주소 앞부분은 하이픈(-)으로 시작하거나 끝날 수 없습니다.';
  if (label.slice(2, 4) === '--') return '주소 앞부분의 셋째와 넷째 글자에는 하이픈(-)을 함께 쓸 수 없습니다.';
  return null;
}

function fullName(label) {
  return `${label}.${ZONE}`;
}

function requireName(label) {
  const problem = validateName(label);
  if (problem) throw new Error(problem);
}

function requireAddresses({ ipv4, ipv6 }) {
  if (ipv4 != null && !net.isIPv4(ipv4)) throw new Error('IPv4 주소가 올바르지 않습니다.');
  if (ipv6 != null && !net.isIPv6(ipv6)) throw new Error('IPv6 주소가 올바르지 않습니다.');
}

// Canonical text of an IPv6 address, so that "2001:db8::7" equals "2001:db8:0:0::7".
function sameV6(a, b) {
  const groups = (text) => {
    const [head, tail] = text.toLowerCase().split('::');
    const h = head ? head.split(':') : [];
    const t = tail !== undefined && tail !== '' ? tail.split(':') : [];
    const all = tail === undefined ? h : h.concat(new Array(8 - h.length - t.length).fill('0'), t);
    return all.map((g) => parseInt(g, 16)).join(':');
  };
  return !/\./.test(a + b) ? groups(a) === groups(b) : a === b;
}

function sameName(a, b) {
  return a.replace(/\.$/, '').toLowerCase() === b.replace(/\.$/, '').toLowerCase();
}

// A failed lookup or connection in plain words rather than its code.
function reasonOf(err) {
  const code = (err && (err.code || (err.cause && err.cause.code))) || '';
  if (code === 'ETIMEOUT' || code === 'ETIMEDOUT' || (err && err.name === 'TimeoutError')) return '시간 초과';
  if (code === 'ENOTFOUND' || code === 'EAI_AGAIN') return '사이트를 찾지 못함, 인터넷 연결을 확인하세요';
  if (code === 'ECONNREFUSED') return '연결을 거절당함';
  if (code === 'ECONNRESET') return '연결이 끊김';
  if (code === 'ESERVFAIL' || code === 'EREFUSED') return '이름 서버 오류';
  return (err && err.message) || String(err);
}

async function lookup(what, name, query) {
  try {
    return await query();
  } catch (err) {
    if (err.code === 'ENODATA' || err.code === 'ENOTFOUND') return [];
    throw new Error(`${name}의 ${what} 확인에 실패했습니다 (${reasonOf(err)}).`);
  }
}

async function check(label, { ipv4, ipv6, port = GAME_PORT, resolver } = {}) {
  requireName(label);
  requireAddresses({ ipv4, ipv6 });
  const r = resolver || new dns.promises.Resolver({ timeout: 3000, tries: 2 });
  const name = fullName(label);
  const srvName = `_minecraft._tcp.${name}`;
  const [a, aaaa, srvRecords] = await Promise.all([
    lookup('IPv4 주소', name, () => r.resolve4(name)),
    lookup('IPv6 주소', name, () => r.resolve6(name)),
    lookup('포트 안내', srvName, () => r.resolveSrv(srvName)),
  ]);
  const srv = srvRecords.map((s) => ({ target: s.name, port: s.port }));
  // A record that points anywhere else sends part of the players astray, and a
  // record with no current address to match is a stale one.
  const all = (list, same) => list.length > 0 && list.every(same);
  return {
    a,
    aaaa,
    srv,
    matches: {
      a: ipv4 ? all(a, (x) => x === ipv4) : a.length === 0,
      aaaa: ipv6 ? all(aaaa, (x) => sameV6(x, ipv6)) : aaaa.length === 0,
      // Without an SRV record the game uses its default port.
      srv: srv.length === 0 ? port === GAME_PORT : all(srv, (s) => sameName(s.target, name) && s.port === port),
    },
  };
}

function redact(text, token) {
  let s = String(text);
  if (typeof token !== 'string' || token === '') return s;
  for (const form of new Set([token, encodeURIComponent(token)])) s = s.split(form).join('***');
  return s;
}

async function update(label, token, { ipv4, ipv6, fetch = globalThis.fetch, timeoutMs = 10000 } = {}) {
  requireName(label);
  if (typeof token !== 'string' || !/^[A-Za-z0-9._~-]{1,128}$/.test(token)) throw new Error('토큰 형식이 올바르지 않습니다.');
  requireAddresses({ ipv4, ipv6 });
  const url = new URL(UPDATE_URL);
  url.searchParams.set('domains', label);
  url.searchParams.set('token', token);
  // An empty or missing ip makes the service take the request's own source
  // address, the very one held back (shared by the carrier, or unmapped). So
  // without IPv4 the A record is left as it is, by naming only the IPv6
  // address, or both records are cleared when there is nothing to name.
  let a;
  if (ipv4) {
    a = 'set';
    url.searchParams.set('ip', ipv4);
    if (ipv6) url.searchParams.set('ipv6', ipv6);
  } else if (ipv6) {
    a = 'kept';
    url.searchParams.set('ip', ipv6);
  } else {
    a = 'cleared';
    url.searchParams.set('clear', 'true');
  }

  let res;
  let body;
  try {
    // A redirect would carry the token to wherever it points.
    res = await fetch(url.href, { redirect: 'error', signal: AbortSignal.timeout(timeoutMs) });
    body = (await res.text()).slice(0, 200).trim();
  } catch (err) {
    throw new Error(redact(`주소 서비스에 연결하지 못했습니다 (${reasonOf(err)}).`, token));
  }
  if (!res.ok) throw new Error(`주소 서비스에서 주소를 바꾸지 못했습니다 (HTTP ${res.status}).`);
  if (body === 'OK') return { ok: true, a };
  if (body === 'KO') throw new Error('주소 서비스가 갱신을 거부했습니다. 주소 앞부분과 토큰을 확인하세요.');
  throw new Error(redact(`주소 서비스가 알 수 없는 응답을 보냈습니다: ${body.replace(/[\u0000-\u001f]/g, ' ')}`, token));
}

module.exports = {
  ZONE, SITE, validateName, fullName, check, update, redact,
};
