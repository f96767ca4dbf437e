"use strict";

// Owns the dynamic DNS tokens the user types in: held in memory only, never saved, shown or logged.

/** @type {Map<string, string>} */
const tokens = new Map();

/** @param {string} serverId */
function domainToken(serverId) {
  return tokens.get(serverId);
}

/** @param {string} serverId */
function hasDomainToken(serverId) {
  return tokens.has(serverId);
}

/** @param {string} serverId @param {string} token */
function keepDomainToken(serverId, token) {
  tokens.set(serverId, token);
}

/** @param {string} serverId */
function forgetDomainToken(serverId) {
  tokens.delete(serverId);
}

module.exports = { domainToken, hasDomainToken, keepDomainToken, forgetDomainToken };
