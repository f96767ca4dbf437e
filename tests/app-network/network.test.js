'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const { once } = require('events');

const network = require('../../src/payload/app/network');
const { Responder } = require('./fixtures/natpmp-pcp-responder.js');
const { ROUTE_EN, ROUTE_KO, ROUTE6_EN } = require('./fixtures/route-print.js');

// System programs are started by their full path under the system folder.
process.env.SystemRoot = path.join(path.sep, 'windows-root');

const {
  classifyAddress, parseRoutePrint, parseRoutePrint6, defaultRoutes, defaultRoutes6, createPortMapper, checkIpv6, temporaryIpv6Addresses,
} = network;

// ---- classification -------------------------------------------------------------

// [address, range, public, embedded IPv4] from the IANA IPv4/IPv6 special-purpose
// registries, with the neighbours on both sides of each block edge.
const CASES = [
  ['0.0.0.0', 'unspecified', false],
  ['0.1.2.3', 'this-network', false],
  ['10.0.0.0', 'private', false],
  ['10.255.255.255', 'private', false],
  ['11.0.0.0', 'global', true],
  ['100.63.255.255', 'global', true],
  ['100.64.0.0', 'cgnat', false],
  ['100.127.255.255', 'cgnat', false],
  ['100.128.0.0', 'global', true],
  ['127.0.0.1', 'loopback', false],
  ['169.254.10.20', 'link-local', false],
  ['172.15.255.255', 'global', true],
  ['172.16.0.0', 'private', false],
  ['172.31.255.255', 'private', false],
  ['172.32.0.0', 'global', true],
  ['192.0.0.9', 'protocol-assignments', false],
  ['192.0.2.1', 'documentation', false],
  ['192.31.196.1', 'anycast', false],
  ['192.88.99.1', '6to4-relay', false],
  ['192.167.255.255', 'global', true],
  ['192.168.0.1', 'private', false],
  ['192.169.0.0', 'global', true],
  ['198.17.255.255', 'global', true],
  ['198.18.0.0', 'benchmarking', false],
  ['198.19.255.255', 'benchmarking', false],
  ['198.20.0.0', 'global', true],
  ['198.51.100.7', 'documentation', false],
  ['203.0.113.200', 'documentation', false],
  ['223.255.255.255', 'global', true],
  ['224.0.0.1', 'multicast', false],
  ['239.255.255.250', 'multicast', false],
  ['240.0.0.1', 'reserved', false],
  ['255.255.255.254', 'reserved', false],
  ['255.255.255.255', 'broadcast', false],
  ['8.8.8.8', 'global', true],

  ['::', 'unspecified', false],
  ['::1', 'loopback', false],
  ['::2', 'ipv4-compatible', false],
  ['::ffff:192.168.1.1', 'ipv4-mapped', false, '192.168.1.1'],
  ['::ffff:808:808', 'ipv4-mapped', false, '8.8.8.8'],
  ['64:ff9b::8.8.8.8', 'nat64', false, '8.8.8.8'],
  ['64:ff9b:1::1', 'nat64', false],
  ['100::1', 'discard', false],
  ['2001:0:4136:e378:8000:63bf:3fff:fdd2', 'teredo', false, '192.0.2.45'],
  ['2001:2::1', 'benchmarking', false],
  ['2001:4:112::1', 'protocol-assignments', false],
  ['2001:1ff:ffff::1', 'protocol-assignments', false],
  ['2001:200::1', 'global', true],
  ['2001:db8::1', 'documentation', false],
  ['2002:c000:0204::1', '6to4', false, '192.0.2.4'],
  ['2606:4700:4700::1111', 'global', true],
  ['2A00:1450:4001:80B::200E', 'global', true],
  ['3fff:fff::1', 'documentation', false],
  ['3fff:1000::1', 'global', true],
  ['4000::1', 'reserved', false],
  ['5f00::1', 'srv6', false],
  ['fc00::1', 'unique-local', false],
  ['fd12:3456:789a::1', 'unique-local', false],
  ['fe80::1%12', 'link-local', false],
  ['febf::1', 'link-local', false],
  ['fec0::1', 'site-local', false],
  ['ff02::1', 'multicast', false],
  ['1::1', 'reserved', false],
];

test('classifyAddress follows the special-purpose registries', () => {
  for (const [text, range, isPublic, ipv4] of CASES) {
    const c = classifyAddress(text);
    assert.deepEqual(
      { family: c.family, range: c.range, public: c.public, ipv4: c.ipv4 },
      { family: text.includes(':') ? 6 : 4, range, public: isPublic, ipv4 },
      text,
    );
  }
});

test('classifyAddress refuses what is not an address', () => {
  for (const bad of ['', '1.2.3', '256.1.1.1', '010.1.1.1', ' 8.8.8.8', '[::1]', '::g', '1::2::3', 'localhost', null, undefined, 3232235777]) {
    assert.throws(() => classifyAddress(bad), (err) => err instanceof Error && /IP 주소가 아닙니다/.test(err.message), String(bad));
  }
});

// ---- route print ------------------------------------------------------------------

test('parseRoutePrint keeps active default routes with a gateway, lowest metric first', () => {
  assert.deepEqual(parseRoutePrint(ROUTE_EN), [
    { destination: '0.0.0.0', netmask: '0.0.0.0', gateway: '10.0.0.138', interface: '10.0.0.20', metric: 25 },
    { destination: '0.0.0.0', netmask: '0.0.0.0', gateway: '192.168.1.1', interface: '192.168.1.100', metric: 35 },
  ]);
  assert.deepEqual(parseRoutePrint(ROUTE_KO).map((r) => [r.gateway, r.interface, r.metric]), [['192.168.0.1', '192.168.0.10', 25]]);
  assert.deepEqual(parseRoutePrint(''), []);
  assert.deepEqual(parseRoutePrint('0.0.0.0 0.0.0.0 999.1.1.1 10.0.0.2 5\n0.0.0.0 0.0.0.0 10.0.0.1 10.0.0.2 x'), []);
});

test('parseRoutePrint6 keeps active IPv6 default routes, scoping a link-local gateway to its interface', () => {
  assert.deepEqual(parseRoutePrint6(ROUTE6_EN), [
    { gateway: 'fe80::1e:42ff:fe00:1%12', interfaceIndex: 12, metric: 25 },
    { gateway: '2a02:8070:1::1', interfaceIndex: 23, metric: 281 },
  ]);
  // No active default route: the persistent one in the next block is not taken for one.
  const noDefault = ROUTE6_EN.split('\r\n').filter((l) => !/ ::\/0 .*(fe80|2a02)/.test(l)).join('\n');
  assert.deepEqual(parseRoutePrint6(noDefault), []);
  const korean = ROUTE6_EN.replace('Active Routes:', '활성 경로:').replace(/On-link/g, '연결됨');
  assert.equal(parseRoutePrint6(korean).length, 2);
  assert.deepEqual(parseRoutePrint6(''), []);
});

test('defaultRoutes runs route.exe print -4 and reports a failure in Korean', async () => {
  const calls = [];
  const routes = await defaultRoutes({
    run: async (file, args) => { calls.push([file, args]); return Buffer.from(ROUTE_EN, 'latin1'); },
  });
  assert.equal(routes[0].gateway, '10.0.0.138');
  assert.equal(calls.length, 1);
  assert.equal(calls[0][0], path.join(process.env.SystemRoot, 'System32', 'route.exe'), 'by its full path');
  assert.deepEqual(calls[0][1], ['print', '-4']);

  await assert.rejects(defaultRoutes({ run: async () => { throw new Error('spawn ENOENT'); } }),
    (err) => err.message === '기본 경로를 읽지 못했습니다: spawn ENOENT');

  const six = [];
  const routes6 = await defaultRoutes6({ run: async (file, args) => { six.push([file, args]); return ROUTE6_EN; } });
  assert.equal(routes6[0].gateway, 'fe80::1e:42ff:fe00:1%12');
  assert.deepEqual(six[0][1], ['print', '-6']);
  assert.equal(six[0][0], path.join(process.env.SystemRoot, 'System32', 'route.exe'));
});

// ---- NAT-PMP / PCP ------------------------------------------------------------------

let hostCounter = 0;
const nextGateway = () => `127.53.0.${++hostCounter}`;
const fast = { retryMs: 60, tries: 3 };

async function withResponder(options, fn) {
  const responder = await new Responder({ address: nextGateway(), ...options }).start();
  const mappers = [];
  const make = (o = {}) => {
    const m = createPortMapper({ gateway: responder.address, internalPort: 25565, ...fast, ...o });
    mappers.push(m);
    return m;
  };
  try {
    await fn(responder, make);
  } finally {
    for (const m of mappers) await m.stop();
    responder.close();
  }
}

async function until(condition, ms) {
  const deadline = Date.now() + ms;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`not within ${ms} ms`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

function waitFor(emitter, event, ms) {
  return Promise.race([
    once(emitter, event).then(([v]) => v),
    new Promise((_, reject) => setTimeout(() => reject(new Error(`no "${event}" within ${ms} ms`)), ms).unref()),
  ]);
}

test('maps, renews and deletes', async (t) => {
  for (const [name, options, method] of [
    ['PCP gateway', { pcp: true }, 'pcp'],
    ['NAT-PMP-only gateway', { pcp: false }, 'nat-pmp'],
  ]) {
    await t.test(name, () => withResponder({ ...options, maxLifetime: 2 }, async (responder, make) => {
      const mapper = make();
      const r = await mapper.start();
      assert.deepEqual(r, { method, externalAddress: '203.0.113.9', externalPort: 25565, lifetime: 2 });
      const key = `${method === 'pcp' ? 'pcp' : 'natpmp'}:127.0.0.1:25565`;
      assert.equal(responder.mappings.get(key).externalPort, 25565);

      // Renewal at half the granted lifetime, before the mapping runs out.
      const before = responder.requests.length;
      const started = Date.now();
      await until(() => responder.requests.slice(before).some((q) => q.lifetime > 0), 5000);
      assert.ok(Date.now() - started >= 900, 'not before half the lifetime');
      assert.ok(responder.mappings.has(key));

      assert.deepEqual(await mapper.stop(), { deleted: true });
      assert.equal(responder.mappings.size, 0);
      assert.equal(responder.requests.at(-1).lifetime, 0);
    }));
  }
});

test('falls back to NAT-PMP when PCP is refused, and names both failures when both are', async (t) => {
  await t.test('PCP refused, NAT-PMP works', () => withResponder({}, async (responder, make) => {
    responder.intercept = (q) => (q.kind === 'pcp' ? { result: 8 } : null);
    const r = await make().start();
    assert.equal(r.method, 'nat-pmp');
  }));
  await t.test('both refused', () => withResponder({}, async (responder, make) => {
    responder.intercept = (q) => (q.kind === 'pcp' ? { result: 2 } : q.op === 2 ? { result: 4 } : null);
    await assert.rejects(make().start(), (err) => {
      assert.equal(err.message, '공유기가 포트를 열어 주지 않았습니다 (PCP: 허용되지 않음 (코드 2), NAT-PMP: 공유기 자원 부족 (코드 4)).');
      return true;
    });
    assert.equal(responder.mappings.size, 0);
  }));
  await t.test('no gateway service at all, within the retry bound', async () => {
    const started = Date.now();
    const mapper = createPortMapper({ gateway: nextGateway(), internalPort: 25565, retryMs: 50, tries: 2 });
    await assert.rejects(mapper.start(), /PCP: 응답 없음, NAT-PMP: 응답 없음/);
    assert.ok(Date.now() - started < 2000);
  });
});

test('answers that do not belong to the request are ignored', async () => {
  for (const [pcp, forge] of [[true, ['source', 'nonce', 'opcode']], [false, ['source', 'opcode']]]) {
    await withResponder({ pcp }, async (responder, make) => {
      // Every real answer comes after the forged ones.
      responder.intercept = () => ({ forge });
      const r = await make().start();
      assert.equal(r.externalAddress, '203.0.113.9', `pcp=${pcp}`);
      assert.equal(r.externalPort, 25565);
    });
  }
});

test('a failing renewal reports the mapping lost', async (t) => {
  await t.test('gateway stops answering: lost once the lifetime is over', () => withResponder({ maxLifetime: 2 }, async (responder, make) => {
    const mapper = make();
    await mapper.start();
    const started = Date.now();
    responder.intercept = () => ({ drop: true });
    const err = await waitFor(mapper, 'lost', 5000);
    assert.match(err.message, /^포트 연결 유지에 실패했습니다: 응답 없음/);
    assert.ok(Date.now() - started >= 1000, 'kept trying while the mapping held');
  }));
  await t.test('gateway refuses the renewal', () => withResponder({ maxLifetime: 1 }, async (responder, make) => {
    const mapper = make();
    await mapper.start();
    responder.intercept = () => ({ result: 8 });
    const err = await waitFor(mapper, 'lost', 3000);
    assert.equal(err.message, '포트 연결 유지에 실패했습니다: 공유기 자원 부족 (코드 8)');
  }));
});

test('a gateway restart (epoch reset) is noticed and the new address reported', async () => {
  for (const pcp of [true, false]) {
    await withResponder({ pcp, maxLifetime: 2 }, async (responder, make) => {
      const mapper = make();
      await mapper.start();
      responder.restart({ externalAddress: '198.51.100.23' });
      const changed = await waitFor(mapper, 'changed', 4000);
      assert.equal(changed.externalAddress, '198.51.100.23', `pcp=${pcp}`);
      assert.equal(responder.mappings.size, 1, 'mapping re-created after the restart');
    });
  }
});

test('a granted external port other than the server\'s is reported', async () => {
  for (const pcp of [true, false]) {
    await withResponder({ pcp }, async (responder, make) => {
      responder.mappings.set('other:127.0.0.9:25565', { externalPort: 25565, lifetime: 100 });
      const r = await make().start();
      assert.equal(r.externalPort, 25566, `pcp=${pcp}`);
    });
  }
});

test('a gateway\'s announcement leads to a renewal that reports the new address', async (t) => {
  let announcePort = 35350 + (process.pid % 1000);
  for (const pcp of [true, false]) {
    await t.test(pcp ? 'PCP ANNOUNCE' : 'NAT-PMP address announcement', () => withResponder({ pcp }, async (responder, make) => {
      announcePort += 1;
      const mapper = make({ announce: { address: '127.0.0.1', port: announcePort }, announceDelayMs: 0 });
      await mapper.start();
      const asked = responder.requests.length;
      responder.externalAddress = '198.51.100.23';
      responder.announce(announcePort, { forged: true });
      await new Promise((r) => setTimeout(r, 800));
      assert.equal(responder.requests.length, asked, 'an announcement from another port is ignored');
      responder.announce(announcePort);
      const changed = await waitFor(mapper, 'changed', 3000);
      assert.equal(changed.externalAddress, '198.51.100.23');
      assert.deepEqual(mapper.current().externalAddress, '198.51.100.23');
    }));
  }
});

test('createPortMapper refuses bad arguments', () => {
  assert.throws(() => createPortMapper({ gateway: 'router', internalPort: 25565 }), /공유기 주소/);
  for (const internalPort of [0, 65536, 1.5, '25565']) {
    assert.throws(() => createPortMapper({ gateway: '127.0.0.1', internalPort }), /포트 번호/);
  }
});

// ---- IPv6 reachability ---------------------------------------------------------------

test('checkIpv6 offers only a public IPv6 address of this computer, a stable one first', async () => {
  const ifaces = {
    'Loopback Pseudo-Interface 1': [{ address: '::1', family: 'IPv6', internal: true }],
    Ethernet: [
      { address: '192.168.0.10', family: 'IPv4', internal: false },
      { address: 'fe80::1c2a:3bff:fe4d:5e6f%7', family: 'IPv6', internal: false },
      { address: 'fd00::10', family: 'IPv6', internal: false },
      { address: '2a02:8070:1:2::10', family: 'IPv6', internal: false },
      { address: '2a02:8070:1:2:a1b2::99', family: 6, internal: false },
    ],
    'Teredo Tunneling Pseudo-Interface': [{ address: '2001:0:4136:e378:8000:63bf:3fff:fdd2', family: 'IPv6', internal: false }],
  };
  const calls = [];
  const result = await checkIpv6(25565, {
    interfaces: () => ifaces,
    connect: async (address, port) => { calls.push([address, port]); return address === '2a02:8070:1:2:a1b2::99'; },
  });
  assert.deepEqual(result, { address: '2a02:8070:1:2:a1b2::99', listening: true });
  assert.deepEqual(calls.map((c) => c[0]).sort(), ['2a02:8070:1:2::10', '2a02:8070:1:2:a1b2::99']);

  const none = await checkIpv6(25565, { interfaces: () => ({ Ethernet: ifaces.Ethernet.slice(0, 3) }), connect: async () => assert.fail('no candidate') });
  assert.deepEqual(none, { address: null, listening: false });

  const closed = await checkIpv6(25565, { interfaces: () => ifaces, connect: async () => false });
  assert.deepEqual(closed, { address: '2a02:8070:1:2::10', listening: false });

  // Both listen: the temporary address, listed first by the system, is passed over.
  const temporary = new Set(['2a02:8070:1:2::10']);
  const stable = await checkIpv6(25565, { interfaces: () => ifaces, temporary, connect: async () => true });
  assert.deepEqual(stable, { address: '2a02:8070:1:2:a1b2::99', listening: true });
});

test('temporaryIpv6Addresses and networkCategory ask PowerShell by its full path and shrug off its failure', async (t) => {
  const calls = [];
  const found = await temporaryIpv6Addresses({
    run: async (file, args) => { calls.push([file, args]); return '2A02:8070:1:2:0:0:0:10\r\nfe80::5%12\r\nWARNING: x\r\n'; },
  });
  assert.deepEqual([...found], ['2a02:8070:1:2::10', 'fe80::5']);
  assert.equal(calls[0][0], path.join(process.env.SystemRoot, 'System32', 'WindowsPowerShell', 'v1.0', 'powershell.exe'));
  assert.ok(calls[0][1].at(-1).includes('-SuffixOrigin Random'));
  assert.deepEqual([...await temporaryIpv6Addresses({ run: async () => { throw new Error('ENOENT'); } })], []);

  // Only the default route's adapter counts: a VPN's or a virtual switch's Public profile is not where friends come in.
  const cases = [
    { name: 'the adapter\'s profile', address: '192.168.0.10', out: 'Private\r\n', category: 'Private', asked: true },
    { name: 'a Public profile', address: '10.0.0.5', out: 'Public\r\n', category: 'Public', asked: true },
    { name: 'an error printed instead', address: '10.0.0.5', out: 'Get-NetConnectionProfile : 오류\r\n', category: '', asked: true },
    { name: 'PowerShell missing', address: '10.0.0.5', out: new Error('ENOENT'), category: '', asked: true },
    { name: 'text that would run in the script', address: "1.2.3.4'; Remove-Item C:\\x; '", out: 'Public', category: '', asked: false },
    { name: 'not an address', address: '999.1.1.1', out: 'Public', category: '', asked: false },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const scripts = [];
      const run = async (file, args) => {
        scripts.push(args.at(-1));
        if (c.out instanceof Error) throw c.out;
        return c.out;
      };
      assert.equal(await network.networkCategory(c.address, { run }), c.category);
      assert.equal(scripts.length, c.asked ? 1 : 0);
      if (c.asked) assert.match(scripts[0], new RegExp(`-IPAddress '${c.address.replace(/\./g, '\\.')}' .*-InterfaceIndex \\$a\\.InterfaceIndex`));
    });
  }
});
