'use strict';

// Owns SOAP control of the router's services: the request, its answer, and its UPnP error codes in Korean.

const net = require('net');
const { find, textOf, parseXml, escapeXml } = require('./xml');
const { atGateway, request } = require('./gateway-http');
const { shown } = require('./shown-text');

const UPNP_ERRORS = {
  402: '잘못된 인수', 501: '요청 실행 실패', 606: '권한 없음', 714: '해당 포트 연결 없음', 716: '외부 포트 지정 필요',
  718: '다른 연결과 충돌', 724: '내부·외부 포트가 같아야 함', 725: '영구 연결만 지원', 728: '남은 연결 자리 없음',
  729: '다른 방식의 설정과 충돌', 701: '방화벽에 구멍을 낼 수 없음', 702: '방화벽 구멍 자리 없음', 704: '해당 방화벽 구멍 없음',
};

function soap(device, action, args, timeoutMs = 5000) {
  const url = new URL(device.controlURL);
  if (!atGateway(url, device.gateway)) return Promise.reject(new Error('공유기 주소가 아닌 곳으로는 요청하지 않습니다.'));
  return soapAt(url, device.serviceType, action, args, { timeoutMs });
}

async function soapAt(url, serviceType, action, args, { timeoutMs = 5000, localAddress } = {}) {
  const params = args.map(([k, v]) => `<${k}>${escapeXml(v)}</${k}>`).join('');
  const body = '<?xml version="1.0" encoding="utf-8"?>\r\n'
    + '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">'
    + `<s:Body><u:${action} xmlns:u="${serviceType}">${params}</u:${action}></s:Body></s:Envelope>\r\n`;
  const res = await request(url, {
    method: 'POST',
    headers: { 'Content-Type': 'text/xml; charset="utf-8"', SOAPAction: `"${serviceType}#${action}"` },
    body,
    timeoutMs,
    localAddress,
  });
  let doc = null;
  try { doc = parseXml(res.body); } catch (_) { /* reported below */ }
  const answer = doc && res.status === 200 ? find(doc, `${action}Response`) : null;
  if (answer) return Object.fromEntries(answer.children.map((c) => [c.name, c.text.trim()]));
  const code = doc && Number(textOf(doc, 'errorCode'));
  if (code) {
    const err = new Error(`공유기가 ${action} 요청을 거절했습니다: 오류 ${code} ${UPNP_ERRORS[code] || shown(textOf(doc, 'errorDescription') || '')}`.trim());
    err.code = code;
    throw err;
  }
  throw new Error(`공유기가 ${action} 요청에 알 수 없는 응답을 보냈습니다 (HTTP ${res.status}).`);
}

async function externalAddress(device) {
  const r = await soap(device, 'GetExternalIPAddress', []);
  if (!net.isIPv4(r.NewExternalIPAddress || '')) throw new Error('공유기가 외부 주소를 알려 주지 않았습니다.');
  return r.NewExternalIPAddress;
}

module.exports = { soap, soapAt, externalAddress };
