'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const dns = require('dns');
const fs = require('fs');
const os = require('os');
const path = require('path');
const crypto = require('crypto');
const { spawnSync } = require('child_process');

const domain = require('../../src/payload/app/domain.js');
const { startDnsmasq } = require('./fixtures/dnsmasq.js');
const { startDdnsService } = require('./fixtures/ddns-service.js');

const Z = domain.ZONE;

test('server names are validated strictly', () => {
  assert.equal(domain.fullName('my-server'), `my-server.${Z}`);
  for (const ok of ['a', 'mc1', 'my-server', '0-0', 'a'.repeat(63)]) assert.equal(domain.validateName(ok), null, ok);
  const cases = [
    ['', '주소 앞부분을 입력하세요.'],
    [null, '주소 앞부분을 입력하세요.'],
    ['a'.repeat(64), '주소 앞부분은 63자 이하여야 합니다.'],
    ['My-Server', '주소 앞부분에는 영문 소문자, 숫자, 하이픈(-)만 쓸 수 있습니다.'],
    ['my server', '주소 앞부분에는 영문 소문자, 숫자, 하이픈(-)만 쓸 수 있습니다.'],
    ['my.server', '주소 앞부분에는 영문 소문자, 숫자, 하이픈(-)만 쓸 수 있습니다.'],
    ['서버', '주소 앞부분에는 영문 소문자, 숫자, 하이픈(-)만 쓸 수 있습니다.'],
    ['ｍｃ', '주소 앞부분에는 영문 소문자, 숫자, 하이픈(-)만 쓸 수 있습니다.'],
    ['mc\n', '주소 앞부분에는 영문 소문자, 숫자, 하이픈(-)만 쓸 수 있습니다.'],
    ['-mc', '주소 앞부분은 하이픈(-)으로 시작하거나 끝날 수 없습니다.'],
    ['mc-', '주소 앞부분은 하이픈(-)으로 시작하거나 끝날 수 없습니다.'],
    ['xn--9t4b11yi5a', '주소 앞부분의 셋째와 넷째 글자에는 하이픈(-)을 함께 쓸 수 없습니다.'],
  ];
  for (const [label, message] of cases) assert.equal(domain.validateName(label), message, JSON.stringify(label));
});

test('check compares A, AAAA and SRV records with the current endpoint', async (t) => {
  let server;
  try {
    server = await startDnsmasq([
      `--local=/${Z}/`,
      `--host-record=good.${Z},203.0.113.7,2001:db8::7`,
      `--host-record=v4only.${Z},203.0.113.7`,
      `--host-record=stale.${Z},198.51.100.1`,
      `--host-record=stale.${Z},203.0.113.7`,
      `--srv-host=_minecraft._tcp.good.${Z},good.${Z},25570`,
      `--srv-host=_minecraft._tcp.v4only.${Z},elsewhere.example,25565`,
    ]);
  } catch (err) {
    t.skip(`dnsmasq not usable here: ${err.message}`);
    return;
  }
  const resolver = new dns.promises.Resolver({ timeout: 1000, tries: 2 });
  resolver.setServers([server.server]);
  try {
    const good = await domain.check('good', { ipv4: '203.0.113.7', ipv6: '2001:DB8:0:0::7', port: 25570, resolver });
    assert.deepEqual(good, {
      a: ['203.0.113.7'],
      aaaa: ['2001:db8::7'],
      srv: [{ target: `good.${Z}`, port: 25570 }],
      matches: { a: true, aaaa: true, srv: true },
    });

    // [label, endpoint, expected matches]
    const cases = [
      ['good', { ipv4: '203.0.113.8', ipv6: '2001:db8::8', port: 25565 }, { a: false, aaaa: false, srv: false }],
      ['good', { ipv4: '203.0.113.7', port: 25570 }, { a: true, aaaa: false, srv: true }],
      ['v4only', { ipv4: '203.0.113.7', port: 25565 }, { a: true, aaaa: true, srv: false }],
      ['stale', { ipv4: '203.0.113.7', port: 25565 }, { a: false, aaaa: true, srv: true }],
      ['stale', { ipv4: '203.0.113.7', port: 25570 }, { a: false, aaaa: true, srv: false }],
      ['missing', { ipv4: '203.0.113.7', port: 25565 }, { a: false, aaaa: true, srv: true }],
    ];
    for (const [label, endpoint, matches] of cases) {
      const r = await domain.check(label, { ...endpoint, resolver });
      assert.deepEqual(r.matches, matches, `${label} ${JSON.stringify(endpoint)}`);
    }
    const missing = await domain.check('missing', { ipv4: '203.0.113.7', resolver });
    assert.deepEqual([missing.a, missing.aaaa, missing.srv], [[], [], []]);
  } finally {
    await server.stop();
  }

  await assert.rejects(domain.check('Bad', { resolver }), { message: '주소 앞부분에는 영문 소문자, 숫자, 하이픈(-)만 쓸 수 있습니다.' });
  await assert.rejects(domain.check('good', { ipv4: '203.0.113', resolver }), { message: 'IPv4 주소가 올바르지 않습니다.' });
  // The server is gone now: a failed lookup is reported, not taken for "no record".
  const dead = new dns.promises.Resolver({ timeout: 200, tries: 1 });
  dead.setServers([server.server]);
  await assert.rejects(domain.check('good', { ipv4: '203.0.113.7', resolver: dead }), /^Error: \S+의 (IPv4 주소|IPv6 주소|포트 안내) 확인에 실패했습니다 \(/);
});

test('update sends the name, token and addresses and reads the answer', async () => {
  const service = await startDdnsService();
  const token = crypto.randomUUID();
  const opts = { ipv4: '203.0.113.7', fetch: service.fetch, timeoutMs: 5000 };
  try {
    // [addresses, what the A record becomes, query beyond name and token]
    const forms = [
      [{ ipv4: '203.0.113.7', ipv6: '2001:db8::7' }, 'set', { ip: '203.0.113.7', ipv6: '2001:db8::7' }],
      [{ ipv4: '203.0.113.7', ipv6: null }, 'set', { ip: '203.0.113.7' }],
      [{ ipv4: null, ipv6: '2001:db8::7' }, 'kept', { ip: '2001:db8::7' }],
      [{ ipv4: null, ipv6: null }, 'cleared', { clear: 'true' }],
      [{ ipv4: undefined }, 'cleared', { clear: 'true' }],
    ];
    for (const [addresses, a, query] of forms) {
      assert.deepEqual(await domain.update('ok-name', token, { ...opts, ...addresses }), { ok: true, a }, JSON.stringify(addresses));
      assert.deepEqual(service.requests.at(-1), { method: 'GET', path: '/update', query: { domains: 'ok-name', token, ...query } });
    }
    assert.ok(service.requests.every((q) => q.query.ip !== ''), 'never an empty address');
    const cases = [
      ['ko-name', '주소 서비스가 갱신을 거부했습니다. 주소 앞부분과 토큰을 확인하세요.'],
      ['err-name', '주소 서비스에서 주소를 바꾸지 못했습니다 (HTTP 500).'],
      ['echo-name', /^주소 서비스가 알 수 없는 응답을 보냈습니다: unexpected request \/update\?domains=echo-name&token=\*\*\*&ip=203\.0\.113\.7 \(token=\*\*\*\)$/],
      ['redirect-name', /^주소 서비스에 연결하지 못했습니다/],
      ['drop-name', /^주소 서비스에 연결하지 못했습니다 \(.+\)\.$/],
      ['hang-name', '주소 서비스에 연결하지 못했습니다 (시간 초과).'],
    ];
    for (const [label, message] of cases) {
      await assert.rejects(domain.update(label, token, { ...opts, timeoutMs: label === 'hang-name' ? 300 : 5000 }), (err) => {
        if (typeof message === 'string') assert.equal(err.message, message, label);
        else assert.match(err.message, message, label);
        return true;
      });
    }
    assert.ok(!service.requests.some((q) => q.path === '/elsewhere'), 'the redirect was not followed');
    const sent = service.requests.length;
    for (const bad of ['', 'tok en', 'a&b=c', 'x'.repeat(129), 42]) {
      await assert.rejects(domain.update('ok-name', bad, opts), { message: '토큰 형식이 올바르지 않습니다.' });
    }
    await assert.rejects(domain.update('Bad', token, opts), /주소 앞부분/);
    assert.equal(service.requests.length, sent, 'nothing sent for bad input');
  } finally {
    service.close();
  }
});

test('redact hides the token in plain and URL-encoded form', () => {
  const cases = [
    ['https://x/update?token=abc123&ip=1', 'abc123', 'https://x/update?token=***&ip=1'],
    ['abc123 abc123', 'abc123', '*** ***'],
    ['token=a%2Bb', 'a+b', 'token=***'],
    ['nothing here', 'abc123', 'nothing here'],
    ['no token given', '', 'no token given'],
  ];
  for (const [text, token, want] of cases) assert.equal(domain.redact(text, token), want);
  assert.equal(domain.redact(new Error('x abc123'), 'abc123'), 'Error: x ***');
});

test('the token appears in no output, error text or file', () => {
  const token = crypto.randomUUID();
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'net-domain-'));
  try {
    const child = path.join(__dirname, 'fixtures', 'update-child.js');
    const env = { PATH: process.env.PATH, HOME: home, TMPDIR: home, APPDATA: home, LOCALAPPDATA: home };
    const run = spawnSync(process.execPath, [child, token], { cwd: home, env, encoding: 'utf8', timeout: 30000 });
    assert.equal(run.status, 0, run.stderr);
    // The child logged every outcome, so the check covers something.
    assert.match(run.stdout, /^ok-name \{"ok":true,"a":"set"\}/m);
    assert.match(run.stdout, /^echo-name .*token=\*\*\*/m);
    assert.match(run.stdout, /^hang-name .*시간 초과/m);
    assert.match(run.stderr, /Error: 주소 서비스가 갱신을 거부했습니다/);
    assert.match(run.stdout, /^requests 7 false$/m);
    assert.ok(!run.stdout.includes(token), 'stdout');
    assert.ok(!run.stderr.includes(token), 'stderr');

    const files = [];
    const walk = (d) => { for (const e of fs.readdirSync(d, { withFileTypes: true })) { const p = path.join(d, e.name); if (e.isDirectory()) walk(p); else files.push(p); } };
    walk(home);
    for (const f of files) assert.ok(!fs.readFileSync(f, 'latin1').includes(token), f);
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
});
