'use strict';

// Owns what the shipped igd.js gives the main process: UPnP IGD port mapping and
// IPv6 pinholes, trusting nothing but the default gateway's own address.

const { parseXml } = require('./xml');
const { ssdpLocation, discover } = require('./ssdp');
const { externalAddress } = require('./soap');
const { createLease } = require('./lease');
const { createPinhole } = require('./pinhole');
const { removeStaleMappings } = require('./stale-mappings');

module.exports = {
  discover, externalAddress, createLease, createPinhole, removeStaleMappings, parseXml, ssdpLocation,
};
