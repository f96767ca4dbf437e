"use strict";
const c = require("./control");
Object.defineProperty(exports, "ZONE", { get: () => c.domain.ZONE, enumerable: true });
Object.defineProperty(exports, "SITE", { get: () => c.domain.SITE, enumerable: true });
exports.validateName = (...a) => c.domain.validateName(...a);
exports.fullName = (...a) => c.domain.fullName(...a);
exports.check = (...a) => c.domain.check(...a);
exports.update = (...a) => c.domain.update(...a);
exports.redact = (...a) => c.domain.redact(...a);
