'use strict';
// Debian's miniupnpd as a real gateway: two network namespaces joined by a veth
// pair (LAN 10.233.0.0/24), the gateway's WAN side on a second veth pair that
// leads nowhere. Needs root, iproute2, nftables and miniupnpd.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');

const tag = `${process.pid % 100000}`;
const GW = `net-gw-${tag}`;
const CL = `net-cl-${tag}`;
// A global unicast address, so that the IPv6 check takes it as public; it exists
// only inside the client namespace.
const IPV6 = '2001:4ff::10';

function sh(cmd, args, input) {
  const r = spawnSync(cmd, args, { encoding: 'utf8', input });
  if (r.status !== 0) throw new Error(`${cmd} ${args.join(' ')}: ${r.stderr || r.error}`);
  return r.stdout;
}

const NFT = `table inet filter {
  chain miniupnpd {
  }
  chain prerouting_miniupnpd {
  }
  chain postrouting_miniupnpd {
  }
  chain forward {
    type filter hook forward priority 0; policy accept;
    jump miniupnpd
  }
  chain prerouting {
    type nat hook prerouting priority -100; policy accept;
    jump prerouting_miniupnpd
  }
  chain postrouting {
    type nat hook postrouting priority 100; policy accept;
    jump postrouting_miniupnpd
  }
}
`;

function setUp(dir) {
  sh('ip', ['netns', 'add', GW]);
  sh('ip', ['netns', 'add', CL]);
  const veth = (a, nsA, b, nsB) => sh('ip', ['link', 'add', a, 'netns', nsA, 'type', 'veth', 'peer', 'name', b, 'netns', nsB]);
  veth('lan0', GW, 'eth0', CL);
  veth('wan', GW, 'wanpeer', GW);
  const g = (...a) => sh('ip', ['-n', GW, ...a]);
  const c = (...a) => sh('ip', ['-n', CL, ...a]);
  g('link', 'set', 'lo', 'up');
  c('link', 'set', 'lo', 'up');
  // miniupnpd refuses a private WAN address; nothing leaves these namespaces.
  g('addr', 'add', '11.0.0.1/24', 'dev', 'wan');
  g('link', 'set', 'wan', 'up');
  g('link', 'set', 'wanpeer', 'up');
  g('addr', 'add', '10.233.0.1/24', 'dev', 'lan0');
  g('link', 'set', 'lan0', 'up');
  c('addr', 'add', '10.233.0.2/24', 'dev', 'eth0');
  c('-6', 'addr', 'add', `${IPV6}/64`, 'dev', 'eth0', 'nodad');
  c('link', 'set', 'eth0', 'up');
  c('route', 'add', 'default', 'via', '10.233.0.1');
  // The kernel reports a new veth link running up to a second after it is set up, and until
  // then the client's own address list (getifaddrs) leaves it out.
  const operstate = () => spawnSync('ip', ['netns', 'exec', CL, 'cat', '/sys/class/net/eth0/operstate'], { encoding: 'utf8' }).stdout.trim();
  for (let i = 0; i < 50 && operstate() !== 'up'; i += 1) spawnSync('sleep', ['0.1']);
  sh('ip', ['netns', 'exec', GW, 'nft', '-f', '-'], NFT);
  const conf = path.join(dir, 'miniupnpd.conf');
  fs.writeFileSync(conf, [
    'ext_ifname=wan', 'listening_ip=lan0', 'port=5000', 'enable_natpmp=yes', 'enable_upnp=yes', 'secure_mode=yes',
    'uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b', `lease_file=${path.join(dir, 'leases')}`,
    'allow 1024-65535 10.233.0.0/24 1024-65535', 'deny 0-65535 0.0.0.0/0 0-65535', '',
  ].join('\n'));
  return conf;
}

function tearDown() {
  for (const ns of [GW, CL]) spawnSync('ip', ['netns', 'del', ns]);
}

test('against miniupnpd in a network namespace', { timeout: 60000 }, async (t) => {
  const missing = ['ip', 'nft', 'miniupnpd'].filter((p) => spawnSync('sh', ['-c', `command -v ${p} || test -x /usr/sbin/${p}`]).status !== 0);
  if (missing.length || process.getuid() !== 0) {
    t.skip(`needs root and ${['ip', 'nft', 'miniupnpd'].join(', ')} (missing: ${missing.join(', ') || 'root'})`);
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'net-mupnp-'));
  let daemon = null;
  try {
    let conf;
    try {
      conf = setUp(dir);
    } catch (err) {
      t.skip(`network namespaces not available: ${err.message}`);
      return;
    }
    daemon = spawn('ip', ['netns', 'exec', GW, 'miniupnpd', '-f', conf, '-d', '-P', path.join(dir, 'pid')], { stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    daemon.stderr.on('data', (c) => { log += c; });
    for (let i = 0; i < 50 && !/Listening for NAT-PMP\/PCP traffic/.test(log); i += 1) await new Promise((r) => setTimeout(r, 100));
    assert.match(log, /Listening for NAT-PMP\/PCP traffic/, 'miniupnpd started');

    const client = path.join(__dirname, 'fixtures', 'netns-client.js');
    const run = spawnSync('ip', ['netns', 'exec', CL, process.execPath, client, GW, IPV6], { encoding: 'utf8', timeout: 40000 });
    assert.equal(run.status, 0, `${run.stderr}\n--- miniupnpd ---\n${log.slice(-3000)}`);
    const r = JSON.parse(run.stdout);

    assert.deepEqual(r.pcp, {
      started: { method: 'pcp', externalAddress: '11.0.0.1', externalPort: 25565, lifetime: 120 },
      during: ['25565->10.233.0.2:25565'],
      stopped: { deleted: true },
      after: [],
    });
    assert.deepEqual(r.natpmp, {
      started: { method: 'nat-pmp', externalAddress: '11.0.0.1', externalPort: 25566, lifetime: 120 },
      during: ['25566->10.233.0.2:25566'],
      stopped: { deleted: true },
      after: [],
    });
    assert.deepEqual(r.device, { serviceType: 'urn:schemas-upnp-org:service:WANIPConnection:2', controlHost: '10.233.0.1' });
    assert.equal(r.externalAddress, '11.0.0.1');
    assert.deepEqual(r.lease, { externalPort: 25567, leaseSeconds: 120 });
    assert.deepEqual(r.leaseDuring, ['25567->10.233.0.2:25567']);
    assert.deepEqual([r.leaseStop, r.leaseAfter], [{ deleted: true }, []]);
    assert.equal(r.takenError, '외부 포트 25568번은 이미 다른 프로그램이 공유기에 등록해 쓰고 있습니다 ("Other Program"). 그 설정은 바꾸지 않았습니다.');
    assert.deepEqual([r.takenStop, r.takenStill], [{ deleted: false }, ['25568->10.233.0.2:25568']]);
    assert.deepEqual(r.ipv6Open, { address: IPV6, reachable: true });
    assert.deepEqual(r.ipv6Closed, { address: IPV6, reachable: false });
  } finally {
    if (daemon && daemon.exitCode === null) {
      daemon.kill('SIGTERM');
      await new Promise((r) => daemon.once('exit', r));
    }
    tearDown();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
