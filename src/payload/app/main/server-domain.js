"use strict";

// Owns a server's name under the free DNS zone: choosing it, checking where it points, and updating the record.

const { domain } = require("./address-modules");
const { errorText } = require("./error-text");
const { saveSettings } = require("./settings");
const { serverPort } = require("./properties");
const { runtimeOf } = require("./runtimes");
const { domainToken, keepDomainToken, forgetDomainToken } = require("./domain-tokens");
const { publicNet } = require("./network-state");

/** @typedef {import("./settings").Server} Server */

/** @param {Server} s @param {Record<string, any>} v */
function setDomain(s, v) {
  const label = typeof v.label === "string" ? v.label.trim().toLowerCase() : null;
  if (label === null) throw new Error("서버 이름(주소)을 입력하세요.");
  if (label !== "") {
    const problem = domain.validateName(label);
    if (problem) throw new Error(problem);
  }
  if (label !== s.domainLabel) {
    forgetDomainToken(s.id);
    runtimeOf(s.id).net.domainCheck = null;
  }
  s.domainLabel = label;
  saveSettings();
  return publicNet(s);
}

/** @param {Server} s */
async function checkDomain(s) {
  if (!s.domainLabel) throw new Error("먼저 서버 주소 이름을 정하세요.");
  const net = runtimeOf(s.id).net;
  try {
    net.domainCheck = await domain.check(s.domainLabel, { ipv4: net.externalAddress, ipv6: net.ipv6, port: serverPort(s) });
    net.domainError = "";
  } catch (err) {
    net.domainError = errorText(err);
    throw err;
  }
  return publicNet(s);
}

/** @param {Server} s @param {Record<string, any>} v */
async function updateDomain(s, v) {
  if (!s.domainLabel) throw new Error("먼저 서버 주소 이름을 정하세요.");
  const given = typeof v.token === "string" ? v.token.trim() : "";
  if (given && (given.length > 256 || /\s/.test(given))) throw new Error("토큰 형식이 올바르지 않습니다.");
  const token = given || domainToken(s.id);
  if (!token) throw new Error("주소 서비스 토큰을 입력하세요.");
  const net = runtimeOf(s.id).net;
  if (!net.externalAddress && !net.ipv6) throw new Error("먼저 '포트 열기'로 공인 주소를 알아내세요.");
  try {
    await domain.update(s.domainLabel, token, { ipv4: net.addressNote ? null : net.externalAddress, ipv6: net.ipv6Reachable ? net.ipv6 : null });
  } catch (err) {
    throw new Error(domain.redact(errorText(err), token));
  }
  keepDomainToken(s.id, token);
  return publicNet(s);
}

module.exports = { setDomain, checkDomain, updateDomain };
