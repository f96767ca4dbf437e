'use strict';

// Owns what the shipped network.js gives the main process: addresses, default routes,
// NAT-PMP/PCP port mapping and the IPv6 reachability check.

const { canonicalAddress } = require('./address-text');
const { classifyAddress } = require('./address-ranges');
const { parseRoutePrint, parseRoutePrint6, defaultRoutes, defaultRoutes6 } = require('./routes');
const { readPcpAnswer } = require('./pcp');
const { readNatpmpAnswer } = require('./nat-pmp');
const { readAnnouncement } = require('./announcements');
const { createPortMapper } = require('./port-mapper');
const { temporaryIpv6Addresses, networkCategory } = require('./windows-facts');
const { checkIpv6 } = require('./ipv6-reach');
const { systemProgram } = require('./system-programs');

module.exports = {
  classifyAddress,
  canonicalAddress,
  parseRoutePrint,
  parseRoutePrint6,
  defaultRoutes,
  defaultRoutes6,
  readPcpAnswer,
  readNatpmpAnswer,
  readAnnouncement,
  createPortMapper,
  temporaryIpv6Addresses,
  networkCategory,
  checkIpv6,
  systemProgram,
};
