'use strict';
// Debian's miniupnpd as a real gateway: two network namespaces joined by a veth
// pair (LAN 10.233.0.0/24 and 2001:4ff::/64, the gateway at fe80::1 as home
// routers announce themselves), the gateway's WAN side on a second veth pair
// that leads nowhere. Needs root, iproute2, nftables and miniupnpd.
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
  g('-6', 'addr', 'add', '2001:4fe::1/64', 'dev', 'wan', 'nodad');
  g('addr', 'add', '10.233.0.1/24', 'dev', 'lan0');
  // fe80::1 as the only link-local address, so that what the gateway sends comes from it.
  g('link', 'set', 'lan0', 'addrgenmode', 'none');
  g('-6', 'addr', 'add', 'fe80::1/64', 'dev', 'lan0', 'nodad');
  g('-6', 'addr', 'add', '2001:4ff::1/64', 'dev', 'lan0', 'nodad');
  g('link', 'set', 'lan0', 'up');
  c('addr', 'add', '10.233.0.2/24', 'dev', 'eth0');
  c('-6', 'addr', 'add', `${IPV6}/64`, 'dev', 'eth0', 'nodad');
  c('link', 'set', 'eth0', 'up');
  c('route', 'add', 'default', 'via', '10.233.0.1');
  c('-6', 'route', 'add', 'default', 'via', 'fe80::1', 'dev', 'eth0');
  // The kernel reports a new veth link running up to a second after it is set up, and until
  // then the client's own address list (getifaddrs) leaves it out.
  const operstate = () => spawnSync('ip', ['netns', 'exec', CL, 'cat', '/sys/class/net/eth0/operstate'], { encoding: 'utf8' }).stdout.trim();
  for (let i = 0; i < 50 && operstate() !== 'up'; i += 1) spawnSync('sleep', ['0.1']);
  sh('ip', ['netns', 'exec', GW, 'nft', '-f', '-'], NFT);
}

function writeConfig(dir, { ipv6 }) {
  const conf = path.join(dir, `miniupnpd-${ipv6 ? 'v6' : 'v4'}.conf`);
  fs.writeFileSync(conf, [
    'ext_ifname=wan', 'ext_ifname6=wan', 'listening_ip=lan0', 'port=5000', 'enable_natpmp=yes', 'enable_upnp=yes', 'secure_mode=yes',
    `ipv6_disable=${ipv6 ? 'no' : 'yes'}`, 'min_lifetime=2',
    'uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b', `lease_file=${path.join(dir, 'leases')}`,
    'allow 1024-65535 10.233.0.0/24 1024-65535', 'deny 0-65535 0.0.0.0/0 0-65535', '',
  ].join('\n'));
  return conf;
}

// The log goes to a file: the client runs synchronously, and a pipe that nobody
// reads meanwhile would fill up and stall the daemon.
async function startDaemon(conf, dir) {
  const logFile = `${conf}.log`;
  const fd = fs.openSync(logFile, 'w');
  const daemon = spawn('ip', ['netns', 'exec', GW, 'miniupnpd', '-f', conf, '-d', '-P', path.join(dir, 'pid')], { stdio: ['ignore', 'ignore', fd] });
  fs.closeSync(fd);
  Object.defineProperty(daemon, 'log', { get: () => fs.readFileSync(logFile, 'utf8') });
  for (let i = 0; i < 50 && !/Listening for NAT-PMP\/PCP traffic/.test(daemon.log); i += 1) await new Promise((r) => setTimeout(r, 100));
  assert.match(daemon.log, /Listening for NAT-PMP\/PCP traffic/, 'miniupnpd started');
  return daemon;
}

async function stopDaemon(daemon) {
  if (daemon && daemon.exitCode === null) {
    daemon.kill('SIGTERM');
    await new Promise((r) => daemon.once('exit', r));
  }
}

function runClient(...args) {
  const client = path.join(__dirname, 'fixtures', 'netns-client.js');
  return spawnSync('ip', ['netns', 'exec', CL, process.execPath, client, GW, IPV6, ...args], { encoding: 'utf8', timeout: 40000 });
}

// The shipped app's main process in the client namespace (needs the built payload and a JDK).
function runApp(...args) {
  const client = path.join(__dirname, 'fixtures', 'netns-app.js');
  return spawnSync('ip', ['netns', 'exec', CL, process.execPath, client, GW, ...args], { encoding: 'utf8', timeout: 60000 });
}

function tearDown() {
  for (const ns of [GW, CL]) spawnSync('ip', ['netns', 'del', ns]);
}

test('against miniupnpd in a network namespace', { timeout: 270000 }, async (t) => {
  const missing = ['ip', 'nft', 'miniupnpd'].filter((p) => spawnSync('sh', ['-c', `command -v ${p} || test -x /usr/sbin/${p}`]).status !== 0);
  if (missing.length || process.getuid() !== 0) {
    t.skip(`needs root and ${['ip', 'nft', 'miniupnpd'].join(', ')} (missing: ${missing.join(', ') || 'root'})`);
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'net-mupnp-'));
  let daemon = null;
  try {
    try {
      setUp(dir);
    } catch (err) {
      t.skip(`network namespaces not available: ${err.message}`);
      return;
    }
    daemon = await startDaemon(writeConfig(dir, { ipv6: true }), dir);
    const run = runClient();
    assert.equal(run.status, 0, `${run.stderr}\n--- miniupnpd ---\n${daemon.log.slice(-3000)}`);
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
    // PCP's MAP for an IPv6 address opens the gateway's firewall for it (RFC 6887 11.1),
    // renewed at half its two seconds. miniupnpd 2.3.1 drops a pinhole's description
    // when it renews one, and then refuses the owner's deletion as unauthorised: the
    // pinhole stays until its lifetime runs out.
    assert.deepEqual(r.pcp6, {
      started: { method: 'pcp', externalAddress: IPV6, externalPort: 25565, lifetime: 2 },
      during: [`[${IPV6}]:25565`],
      held: [`[${IPV6}]:25565`],
      stopped: { deleted: false },
      after: [],
    });
    assert.equal(daemon.log.match(/updating pinhole to 2001:4ff::10:25565 TCP/g).length, 1, 'renewed once');
    assert.match(daemon.log, /Unauthorized to remove PCP mapping internal port 25565/);
    assert.deepEqual(r.device, { serviceType: 'urn:schemas-upnp-org:service:WANIPConnection:2', controlHost: '10.233.0.1', pinholes: true });
    assert.equal(r.externalAddress, '11.0.0.1');
    assert.deepEqual(r.lease, { externalPort: 25567, leaseSeconds: 120, externalAddress: '11.0.0.1' });
    assert.deepEqual(r.leaseDuring, ['25567->10.233.0.2:25567']);
    assert.deepEqual([r.leaseStop, r.leaseAfter], [{ deleted: true }, []]);
    assert.equal(r.takenError, '외부 포트 25568번은 이미 다른 프로그램이 공유기에 등록해 쓰고 있습니다 ("Other Program"). 그 설정은 바꾸지 않았습니다.');
    assert.deepEqual([r.takenStop, r.takenStill], [{ deleted: false }, ['25568->10.233.0.2:25568']]);

    assert.deepEqual(r.staleBefore, ['25568->10.233.0.2:25568', '25571->10.233.0.2:25571', '25573->10.233.0.2:25573']);
    assert.deepEqual(r.staleRemoved, [{ externalPort: 25571, protocol: 'TCP', description: 'Wrenbarrow gone-server' }]);
    assert.deepEqual(r.staleAfter, ['25568->10.233.0.2:25568', '25573->10.233.0.2:25573']);

    assert.deepEqual(r.igdPinhole, { firewall: true, leaseSeconds: 2 });
    assert.deepEqual([r.igdPinholeDuring, r.igdPinholeRenewed], [[`[${IPV6}]:25569`], [`[${IPV6}]:25569`]]);
    assert.match(daemon.log, /updating lease duration to 2 for pinhole with ID/, 'renewed with UpdatePinhole');
    assert.deepEqual([r.igdPinholeStop, r.igdPinholeAfter], [{ deleted: true }, []]);

    assert.deepEqual(r.ipv6Listening, { address: IPV6, listening: true });
    assert.deepEqual(r.ipv6Closed, { address: IPV6, listening: false });
    assert.equal(r.announced.externalAddress, '11.0.0.2', `the announced address reached the mapping\n${daemon.log.slice(-6000)}`);

    // The app itself: its start-up sweep, and what the network page says about IPv6.
    const app = runApp('full');
    assert.equal(app.status, 0, `${app.stderr}\n--- miniupnpd ---\n${daemon.log.slice(-3000)}`);
    const a = JSON.parse(app.stdout);
    assert.deepEqual([a.before, a.after], [[25591, 25592], [25592]], 'only our stale mapping went');
    assert.deepEqual(a.ipv6, { name: 'IPv6 직접 연결', ok: true, message: `${IPV6} (공유기 방화벽을 PCP로 열었습니다)`, skipped: false });
    assert.deepEqual([a.ipv6Open, a.shareAddress], [true, '11.0.0.2:25590']);
    assert.deepEqual(a.dnsUpdates, ['11.0.0.2', '11.0.0.3'], 'the user\'s update, then one on the announced change');
    assert.deepEqual([a.dnsEmpty, a.shownAddress], [0, '11.0.0.3']);

    // A host's day: the opened port follows the server through a crash, a stop and a start,
    // and the firewall rule is made once.
    const day = spawnSync('ip', ['netns', 'exec', CL, process.execPath, path.join(__dirname, 'fixtures', 'host-day.js'), GW], { encoding: 'utf8', timeout: 120000 });
    assert.equal(day.status, 0, `${day.stderr}\n--- miniupnpd ---\n${daemon.log.slice(-3000)}`);
    const d = JSON.parse(day.stdout);
    const add = d.opened.firewall;
    assert.equal(add.length, 1);
    assert.match(add[0], /^add 25565 \/.*java\.exe$/);
    assert.match(d.opened.shareAddress, /^11\.0\.0\.\d+$/);
    assert.deepEqual([d.opened.open, d.opened.method, d.opened.forwards.includes(25565)], [true, 'PCP', true]);
    assert.deepEqual(d.restarted, { status: 'running', shareAddress: d.opened.shareAddress, portError: '', forwards: d.opened.forwards, firewall: add }, 'back after the crash, without asking');
    assert.ok(d.notices.includes("'host-day' 서버가 예기치 않게 종료되었습니다"), d.notices.join('\n'));
    assert.ok(!d.notices.some((t) => t.includes('포트를 다시 열지 못했습니다')), 'no notice that the port did not open again');
    assert.deepEqual(d.stopped, { forwards: d.opened.forwards.filter((p) => p !== 25565) }, 'the mapping is gone once the status says stopped');
    assert.deepEqual(d.startedAgain, { shareAddress: d.opened.shareAddress, forwards: d.opened.forwards, firewall: add }, 'open again at the start, no second firewall.exe add');
    assert.deepEqual(d.ports, [25565, 25566], 'the second server gets another port');
    assert.deepEqual(d.closed, { forwards: d.stopped.forwards, firewall: [...add, add[0].replace(/^add/, 'remove')] });

    // The same gateway with its IPv6 side switched off: neither way opens a pinhole.
    await stopDaemon(daemon);
    daemon = await startDaemon(writeConfig(dir, { ipv6: false }), dir);
    const off = runClient('pinholes-off');
    assert.equal(off.status, 0, `${off.stderr}\n--- miniupnpd ---\n${daemon.log.slice(-3000)}`);
    const o = JSON.parse(off.stdout);
    assert.match(o.pcp, /^공유기가 포트를 열어 주지 않았습니다 \(PCP: 응답 없음\)\.$/);
    assert.match(o.igd, /^IPv6로 공유기에 연결하지 못했습니다: connect ECONNREFUSED fe80::1%eth0:5000$/);
    const offApp = runApp();
    assert.equal(offApp.status, 0, offApp.stderr);
    const page = JSON.parse(offApp.stdout);
    assert.deepEqual(page.ipv6, {
      name: 'IPv6 직접 연결',
      ok: false,
      message: `이 PC는 IPv6 주소 ${IPV6}으로 접속을 받지만, 공유기 방화벽이 친구의 접속을 들여보내는지는 확인하지 못했습니다 `
        + '(PCP: 공유기가 포트를 열어 주지 않았습니다 (PCP: 응답 없음)., UPnP-IGD: IPv6로 공유기에 연결하지 못했습니다: connect ECONNREFUSED 2001:4ff::1:5000).',
      skipped: false,
    });
    assert.deepEqual([page.ipv6Open, page.shareAddress], [false, '11.0.0.3:25590'], 'IPv4 still shared, IPv6 not');
  } finally {
    await stopDaemon(daemon);
    tearDown();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
