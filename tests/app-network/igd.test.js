'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { once } = require('events');

const igd = require('../../src/payload/app/igd');
const { Gateway, HttpHost, Ssdp, description } = require('./fixtures/igd-fixture.js');

let hostCounter = 0;
const nextHost = () => `127.54.0.${++hostCounter}`;

// A gateway with its SSDP answer, plus a stranger on another loopback address
// that serves a perfectly good description of its own.
async function scene() {
  const gw = await new Gateway(nextHost()).start();
  const stranger = await new Gateway(nextHost()).start();
  const ssdp = await new Ssdp().start();
  return {
    gw, stranger, ssdp,
    find: (timeoutMs = 600) => igd.discover({ gateway: gw.address, timeoutMs, ssdpTargets: [ssdp.target] }),
    close() { gw.close(); stranger.close(); ssdp.close(); },
  };
}

test('discovery trusts only the gateway', async (t) => {
  const cases = [
    {
      name: 'a stranger answering first is ignored',
      setup: (s) => [{ from: s.stranger.address, location: `${s.stranger.base}/desc.xml` }, { from: s.gw.address, location: `${s.gw.base}/desc.xml` }],
      found: true,
    },
    {
      name: 'a stranger naming a URL at the gateway is ignored',
      setup: (s) => {
        s.gw.routes['/alt.xml'] = (req, res) => { res.writeHead(200); res.end(description({ controlURL: '/alt-ctl' })); };
        return [{ from: s.stranger.address, location: `${s.gw.base}/alt.xml` }, { from: s.gw.address, location: `${s.gw.base}/desc.xml` }];
      },
      found: true,
    },
    { name: 'only a stranger answers', setup: (s) => [{ from: s.stranger.address, location: `${s.stranger.base}/desc.xml` }], found: false },
    { name: 'the gateway points at another host', setup: (s) => [{ from: s.gw.address, location: `${s.stranger.base}/desc.xml` }], found: false },
    {
      name: 'the description redirects to another host',
      setup: (s) => {
        s.gw.routes['/moved.xml'] = (req, res) => { res.writeHead(302, { Location: `${s.stranger.base}/desc.xml` }); res.end(); };
        return [{ from: s.gw.address, location: `${s.gw.base}/moved.xml` }];
      },
      found: false,
    },
    {
      name: 'a control URL at another host',
      setup: (s) => {
        s.gw.descriptionXml = description({ controlURL: `${s.stranger.base}/ctl` });
        return [{ from: s.gw.address, location: `${s.gw.base}/desc.xml` }];
      },
      found: false,
    },
    {
      name: 'a URLBase at another host',
      setup: (s) => {
        s.gw.descriptionXml = description({ urlBase: `${s.stranger.base}/` });
        return [{ from: s.gw.address, location: `${s.gw.base}/desc.xml` }];
      },
      found: false,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const s = await scene();
      try {
        s.ssdp.answers = c.setup(s);
        const device = await s.find();
        if (c.found) {
          assert.equal(device.controlURL, `${s.gw.base}/ctl`);
          assert.equal(device.serviceType, 'urn:schemas-upnp-org:service:WANIPConnection:1');
          assert.equal(device.friendlyName, 'Loopback Router & Co');
        } else {
          assert.equal(device, null);
        }
        assert.ok(s.ssdp.searches > 0);
        assert.deepEqual(s.stranger.hits, [], 'never contacted the stranger');
        assert.ok(!s.gw.hits.some((h) => h.url === '/alt.xml'), 'took no URL from a stranger');
      } finally {
        s.close();
      }
    });
  }
});

test('the description chooses the best WAN service and refuses unsafe or huge XML', async (t) => {
  const lol = '<!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;">]>';
  const cases = [
    [['urn:schemas-upnp-org:service:WANPPPConnection:1'], 'urn:schemas-upnp-org:service:WANPPPConnection:1'],
    [['urn:schemas-upnp-org:service:WANIPConnection:1', 'urn:schemas-upnp-org:service:WANIPConnection:2'], 'urn:schemas-upnp-org:service:WANIPConnection:2'],
    [['urn:schemas-upnp-org:service:Layer3Forwarding:1'], null],
  ];
  for (const [services, chosen] of cases) {
    await t.test(services.join(' + '), async () => {
      const s = await scene();
      try {
        s.gw.descriptionXml = description({ services });
        s.ssdp.answers = [{ from: s.gw.address, location: `${s.gw.base}/desc.xml` }];
        const device = await s.find();
        assert.equal(device && device.serviceType, chosen);
      } finally { s.close(); }
    });
  }
  await t.test('entity declarations and oversized bodies', async () => {
    const s = await scene();
    try {
      s.ssdp.answers = [{ from: s.gw.address, location: `${s.gw.base}/desc.xml` }];
      s.gw.descriptionXml = description().replace('<root', `${lol}<root`).replace('Loopback Router', '&lol2;');
      assert.equal(await s.find(), null);
      s.gw.descriptionXml = description().replace('<specVersion>', `<!-- ${'x'.repeat(300 * 1024)} --><specVersion>`);
      assert.equal(await s.find(), null);
    } finally { s.close(); }
  });
  assert.throws(() => igd.parseXml('<a><b></a>'), /XML/);
  assert.throws(() => igd.parseXml(`${'<a>'.repeat(100)}${'</a>'.repeat(100)}`), /XML/);
  assert.equal(igd.parseXml('<x:a><b>&lt;&#x41;&#66;&unknown;<![CDATA[<c>]]></b></x:a>').children[0].children[0].text, '<AB&unknown;<c>');
});

async function deviceScene() {
  const gw = await new Gateway(nextHost()).start();
  const device = { gateway: gw.address, location: `${gw.base}/desc.xml`, controlURL: `${gw.base}/ctl`, serviceType: 'urn:schemas-upnp-org:service:WANIPConnection:1' };
  return { gw, device };
}

const OPTS = { externalPort: 25565, internalPort: 25565, internalClient: '192.168.0.10', ownerTag: 'Wrenbarrow srv-1' };

test('externalAddress reads the router\'s address and reports SOAP faults', async () => {
  const { gw, device } = await deviceScene();
  try {
    assert.equal(await igd.externalAddress(device), '203.0.113.44');
    assert.equal(gw.hits[0].headers.soapaction, '"urn:schemas-upnp-org:service:WANIPConnection:1#GetExternalIPAddress"');
    gw.faults.GetExternalIPAddress = [501, 'ActionFailed'];
    await assert.rejects(igd.externalAddress(device), (err) => err.message === '공유기가 GetExternalIPAddress 요청을 거절했습니다: 오류 501 요청 실행 실패');
    gw.faults = {};
    gw.externalAddress = '';
    await assert.rejects(igd.externalAddress(device), /외부 주소를 알려 주지 않았습니다/);
  } finally { gw.close(); }
  // A device whose control URL is not at the gateway is refused even if handed in directly.
  const forged = { ...device, controlURL: 'http://127.54.0.250:1/ctl' };
  await assert.rejects(igd.externalAddress(forged), /공유기 주소가 아닌 곳/);
});

test('a lease maps, renews and removes only its own mapping', async () => {
  const { gw, device } = await deviceScene();
  try {
    const tag = 'Wrenbarrow a<b&"c"';
    const lease = igd.createLease(device, { ...OPTS, ownerTag: tag, leaseSeconds: 2 });
    assert.deepEqual(await lease.start(), { externalPort: 25565, leaseSeconds: 2, externalAddress: '203.0.113.44' });
    assert.deepEqual(gw.mappings.get(25565), {
      internalPort: 25565, internalClient: '192.168.0.10', description: tag, lease: 2, protocol: 'TCP',
    });
    // The router's address changes under the mapping: the renewal reads it again.
    gw.externalAddress = '198.51.100.23';
    const changed = once(lease, 'changed');
    const adds = () => gw.hits.filter((h) => /#AddPortMapping/.test(h.headers.soapaction)).length;
    const started = Date.now();
    while (adds() < 2 && Date.now() - started < 5000) await new Promise((r) => setTimeout(r, 25));
    assert.equal(adds(), 2, 'renewed');
    assert.ok(Date.now() - started >= 900, 'not before half the lease');
    assert.deepEqual((await changed)[0], { externalAddress: '198.51.100.23', externalPort: 25565 });
    assert.equal(gw.mappings.get(25565).lease, 2);
    assert.deepEqual(await lease.stop(), { deleted: true });
    assert.equal(gw.mappings.size, 0);
  } finally { gw.close(); }
});

test('another program\'s mapping is left alone', async (t) => {
  const theirs = { internalPort: 25565, internalClient: '192.168.0.77', description: 'Other Game Host', lease: 0, protocol: 'TCP' };

  await t.test('taken before start', async () => {
    const { gw, device } = await deviceScene();
    try {
      gw.mappings.set(25565, { ...theirs });
      const lease = igd.createLease(device, OPTS);
      await assert.rejects(lease.start(), (err) => err.message === '외부 포트 25565번은 이미 다른 프로그램이 공유기에 등록해 쓰고 있습니다 ("Other Game Host"). 그 설정은 바꾸지 않았습니다.');
      assert.deepEqual(await lease.stop(), { deleted: false });
      assert.deepEqual(gw.mappings.get(25565), theirs);
      assert.ok(!gw.hits.some((h) => /#(Add|Delete)PortMapping/.test(h.headers.soapaction)));
    } finally { gw.close(); }
  });

  await t.test('taken while we held it', async () => {
    const { gw, device } = await deviceScene();
    try {
      const lease = igd.createLease(device, { ...OPTS, leaseSeconds: 2 });
      await lease.start();
      gw.mappings.set(25565, { ...theirs });
      const err = await Promise.race([
        once(lease, 'lost').then(([e]) => e),
        new Promise((_, reject) => setTimeout(() => reject(new Error('no "lost" within 5 s')), 5000).unref()),
      ]);
      assert.match(err.message, /이미 다른 프로그램이/);
      assert.deepEqual(await lease.stop(), { deleted: false });
      assert.deepEqual(gw.mappings.get(25565), theirs);
    } finally { gw.close(); }
  });

  await t.test('router reports a conflict on add', async () => {
    const { gw, device } = await deviceScene();
    try {
      gw.faults.AddPortMapping = [718, 'ConflictInMappingEntry'];
      await assert.rejects(igd.createLease(device, OPTS).start(), /이미 다른 프로그램이/);
    } finally { gw.close(); }
  });
});

test('lease edge cases: our own stale entry, permanent-only routers, refusals', async (t) => {
  await t.test('our entry for an old address of this computer is replaced', async () => {
    const { gw, device } = await deviceScene();
    try {
      gw.mappings.set(25565, { internalPort: 25565, internalClient: '192.168.0.9', description: OPTS.ownerTag, lease: 100, protocol: 'TCP' });
      await igd.createLease(device, OPTS).start();
      assert.equal(gw.mappings.get(25565).internalClient, '192.168.0.10');
    } finally { gw.close(); }
  });
  await t.test('only permanent leases', async () => {
    const { gw, device } = await deviceScene();
    try {
      gw.onlyPermanent = true;
      const lease = igd.createLease(device, OPTS);
      assert.deepEqual(await lease.start(), { externalPort: 25565, leaseSeconds: 0, externalAddress: '203.0.113.44' });
      assert.equal(gw.mappings.get(25565).lease, 0);
      assert.deepEqual(await lease.stop(), { deleted: true });
      assert.equal(gw.mappings.size, 0);
    } finally { gw.close(); }
  });
  await t.test('a SOAP fault on add', async () => {
    const { gw, device } = await deviceScene();
    try {
      gw.faults.AddPortMapping = [606, 'Action not authorized'];
      const lease = igd.createLease(device, OPTS);
      await assert.rejects(lease.start(), (err) => err.message === '공유기가 AddPortMapping 요청을 거절했습니다: 오류 606 권한 없음');
      assert.equal(gw.mappings.size, 0);
    } finally { gw.close(); }
  });
  await t.test('ownership cannot be checked', async () => {
    const { gw, device } = await deviceScene();
    try {
      gw.faults.GetSpecificPortMappingEntry = [501, 'ActionFailed'];
      await assert.rejects(igd.createLease(device, OPTS).start(), /오류 501/);
      assert.ok(!gw.hits.some((h) => /#AddPortMapping/.test(h.headers.soapaction)), 'no blind add');
    } finally { gw.close(); }
  });
  assert.throws(() => igd.createLease({}, { ...OPTS, internalClient: 'pc.local' }), /내부 주소/);
  assert.throws(() => igd.createLease({}, { ...OPTS, externalPort: 70000 }), /포트 번호/);
});

test('a gateway that is not listening makes discovery give up in time', async () => {
  const ssdp = await new Ssdp().start();
  try {
    const started = Date.now();
    assert.equal(await igd.discover({ gateway: nextHost(), timeoutMs: 300, ssdpTargets: [ssdp.target] }), null);
    assert.ok(Date.now() - started < 1500);
  } finally { ssdp.close(); }
  await assert.rejects(igd.discover({ gateway: 'router.local' }), /공유기 주소/);
});
