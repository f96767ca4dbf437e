'use strict';

// Owns asking the gateway for one TCP mapping by PCP or NAT-PMP, and for its deletion.

const crypto = require('crypto');
const { pcpMapRequest, pcpMapAnswer } = require('./pcp');
const { natpmpAddressRequest, natpmpMapRequest, natpmpAnswer } = require('./nat-pmp');

// `map` gives { method, externalAddress, externalPort, lifetime }, or
// { fallback: true } where PCP is not spoken. A gateway that restarted lost the
// mapping; asking again at each renewal re-creates it, so its epoch is not tracked.
function mappingRequests({ channel, family, internalPort, lifetime }) {
  const nonce = crypto.randomBytes(12);
  const pcpAccept = pcpMapAnswer(nonce, internalPort);

  function pcpMap(life, suggestPort, suggestAddress) {
    const own = channel.ownAddress();
    return channel.exchange(pcpMapRequest({ family, own, nonce, internalPort, life, suggestPort, suggestAddress }), pcpAccept);
  }

  function natpmpMap(life, suggestPort) {
    return channel.exchange(natpmpMapRequest(internalPort, suggestPort, life), natpmpAnswer(2, internalPort));
  }

  async function map(method, suggestPort, suggestAddress) {
    if (method === 'pcp') {
      const r = await pcpMap(lifetime, suggestPort, suggestAddress);
      if (r.fallback) return r;
      return { method, externalAddress: r.externalAddress, externalPort: r.externalPort, lifetime: r.lifetime };
    }
    const m = await natpmpMap(lifetime, suggestPort);
    // The address is asked for at every renewal: the mapping answer does not carry it.
    const a = await channel.exchange(natpmpAddressRequest(), natpmpAnswer(0, internalPort));
    return { method, externalAddress: a.externalAddress, externalPort: m.externalPort, lifetime: m.lifetime };
  }

  // Whether the gateway deleted `mapping`; throws where it did not answer.
  async function remove(mapping) {
    if (mapping.method === 'pcp') {
      const r = await pcpMap(0, mapping.externalPort, mapping.externalAddress);
      return !r.fallback;
    }
    await natpmpMap(0, 0);
    return true;
  }

  return { map, remove };
}

module.exports = { mappingRequests };
