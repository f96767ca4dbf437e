"use strict";
const c = require("./control");
// Where system programs lie is no behaviour to fake.
const { systemProgram } = require("../../../src/payload/app/network");
exports.classifyAddress = (...a) => c.network.classifyAddress(...a);
exports.defaultRoutes = (...a) => c.network.defaultRoutes(...a);
exports.defaultRoutes6 = (...a) => c.network.defaultRoutes6(...a);
exports.createPortMapper = (...a) => c.network.createPortMapper(...a);
exports.temporaryIpv6Addresses = (...a) => c.network.temporaryIpv6Addresses(...a);
exports.networkCategory = (...a) => c.network.networkCategory(...a);
exports.checkIpv6 = (...a) => c.network.checkIpv6(...a);
exports.systemProgram = systemProgram;
