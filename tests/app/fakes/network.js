"use strict";
const c = require("./control");
exports.classifyAddress = (...a) => c.network.classifyAddress(...a);
exports.defaultRoutes = (...a) => c.network.defaultRoutes(...a);
exports.createPortMapper = (...a) => c.network.createPortMapper(...a);
exports.checkIpv6 = (...a) => c.network.checkIpv6(...a);
