'use strict';

// Owns one TCP port mapping on the router by UPnP: added under our description,
// never over another program's, renewed, and deleted only while it is still ours.

const net = require('net');
const { soap, externalAddress } = require('./soap');
const { renewing } = require('./renewing');
const { shown } = require('./shown-text');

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

module.exports = { createLease };
