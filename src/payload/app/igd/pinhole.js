'use strict';

// Owns one inbound pinhole in the router's IPv6 firewall (IGD 2's WANIPv6FirewallControl).

const net = require('net');
const { textOf } = require('./xml');
const { fetchDescription } = require('./gateway-http');
const { PINHOLE_SERVICE } = require('./device-description');
const { soapAt } = require('./soap');
const { renewing } = require('./renewing');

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

module.exports = { createPinhole };
