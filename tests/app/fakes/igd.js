"use strict";
const c = require("./control");
exports.discover = (...a) => c.igd.discover(...a);
exports.externalAddress = (...a) => c.igd.externalAddress(...a);
exports.createLease = (...a) => c.igd.createLease(...a);
exports.createPinhole = (...a) => c.igd.createPinhole(...a);
exports.removeStaleMappings = (...a) => c.igd.removeStaleMappings(...a);
