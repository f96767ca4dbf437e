"use strict";

// Owns a server's name under the free DNS zone: choosing it, checking where it points, and updating the record.

const { domain } = require("./address-modules");
const { errorText } = require("../platform/error-text");
const { changeServer } = require("../servers/settings");
const { appendLog } = require("../servers/runtimes");
const { IPV6, portView, showDomain } = require("./port-state");
const { domainToken, keepDomainToken, forgetDomainToken } = require("./domain-tokens");
const { publicNet } = require("./network-state");
const { listeningPort } = require("../servers/server-ports");

/** @typedef {import("../servers/settings").Server} Server */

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
    showDomain(s.id, { check: null });
  }
  changeServer(s, { domainLabel: label });
  return publicNet(s);
}

/** @param {Server} s */
async function checkDomain(s) {
  if (!s.domainLabel) throw new Error("먼저 서버 주소 이름을 정하세요.");
  const net = portView(s.id);
  try {
    // Players reach the port the router gave out, which may not be the server's own.
    const port = net.open && net.externalPort ? net.externalPort : listeningPort(s);
    const check = await domain.check(s.domainLabel, { ipv4: net.externalAddress, ipv6: net.ipv6, port });
    // Checked against an address the router has given up meanwhile, it says nothing of the new one.
    const now = portView(s.id);
    showDomain(s.id, { check: now.externalAddress === net.externalAddress && now.ipv6 === net.ipv6 ? check : null, error: "" });
  } catch (err) {
    showDomain(s.id, { error: errorText(err) });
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
  const net = portView(s.id);
  if (!net.open && !net.externalAddress && !net.ipv6) throw new Error("먼저 '포트 열기'로 공인 주소를 알아내세요.");
  await sendAddresses(s, token);
  keepDomainToken(s.id, token);
  return publicNet(s);
}

// What became of the A record when there was no IPv4 address to give.
const A_RECORD_NOTES = {
  set: "",
  kept: "밖에서 쓸 수 있는 IPv4 주소가 없어 IPv4(A) 기록은 그대로 두고 IPv6 주소만 알렸습니다.",
  cleared: "밖에서 쓸 수 있는 주소가 없어 주소 서비스의 기록을 비웠습니다.",
};

const UNREPORTED_NOTE = "공유기가 공인 주소를 알려 주지 않아 주소 서비스의 기록을 바꾸지 않고 그대로 두었습니다.";

/** @param {Server} s @param {string} token */
async function sendAddresses(s, token) {
  const net = portView(s.id);
  const ipv4 = net.open && !net.addressNote ? net.externalAddress : null;
  const ipv6 = net.ipv6Open ? net.ipv6 : null;
  // Open, but the router did not say at which address: the record may well be right, and clearing it would shut friends out.
  if (!ipv4 && !ipv6 && net.open && net.method !== IPV6 && !net.externalAddress) {
    showDomain(s.id, { update: UNREPORTED_NOTE, error: "" });
    return;
  }
  try {
    const r = await domain.update(s.domainLabel, token, { ipv4, ipv6 });
    showDomain(s.id, { update: A_RECORD_NOTES[r.a] || "", error: "" });
  } catch (err) {
    throw new Error(domain.redact(errorText(err), token));
  }
}

/** The router's address changed: the record follows once, while the token is in memory. @param {Server} s */
async function followAddressChange(s) {
  const token = domainToken(s.id);
  if (!token || !s.domainLabel) return;
  try {
    await sendAddresses(s, token);
    appendLog(s, "[Wrenbarrow] 바뀐 공인 주소를 주소 서비스에 알렸습니다.");
  } catch (err) {
    showDomain(s.id, { error: errorText(err) });
    appendLog(s, `[Wrenbarrow] 바뀐 공인 주소를 주소 서비스에 알리지 못했습니다: ${errorText(err)}`);
  }
}

module.exports = { setDomain, checkDomain, updateDomain, followAddressChange };
