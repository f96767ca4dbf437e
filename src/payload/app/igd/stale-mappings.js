'use strict';

// Owns clearing the router's table of the mappings an earlier run of the app left behind.

const { soap } = require('./soap');
const { shown } = require('./shown-text');

// Enough for any home router's table; a longer one is not read to its end.
const MAX_ENTRIES = 256;

// Mappings for this computer that an earlier run left behind (a crash, a power
// cut) and that `isStale` recognises by their description. The table is read
// first and changed afterwards, since a deletion shifts the entries' indexes.
async function removeStaleMappings(device, { internalClient, isStale }) {
  const stale = [];
  for (let i = 0; i < MAX_ENTRIES; i += 1) {
    let e;
    try {
      e = await soap(device, 'GetGenericPortMappingEntry', [['NewPortMappingIndex', i]]);
    } catch (err) {
      if (err.code) break; // past the end (713), or a router that does not list its table
      throw err;
    }
    if (e.NewInternalClient === internalClient && isStale(e.NewPortMappingDescription || '')) stale.push(e);
  }
  const removed = [];
  for (const e of stale) {
    try {
      await soap(device, 'DeletePortMapping', [['NewRemoteHost', e.NewRemoteHost || ''], ['NewExternalPort', e.NewExternalPort], ['NewProtocol', e.NewProtocol]]);
      removed.push({ externalPort: Number(e.NewExternalPort), protocol: e.NewProtocol, description: shown(e.NewPortMappingDescription || '') });
    } catch (_) { /* left to the next start */ }
  }
  return removed;
}

module.exports = { removeStaleMappings };
