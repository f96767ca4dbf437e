'use strict';

// Owns HTTP with the router: plain requests to the gateway's own address only, their size and time bounded.

const http = require('http');
const { MAX_BODY, parseXml } = require('./xml');

function atGateway(url, gateway) {
  return url.protocol === 'http:' && url.hostname === gateway && !url.username && !url.password;
}

// `target` is a URL or, for a scoped IPv6 address that no URL can hold, the same
// fields with the bare address as hostname. `localAddress` picks the address the
// request comes from.
function request(target, { method = 'GET', headers = {}, body, timeoutMs = 5000, localAddress } = {}) {
  return new Promise((resolve, reject) => {
    const h = { ...headers };
    if (body !== undefined) h['Content-Length'] = Buffer.byteLength(body);
    const req = http.request({
      host: target.hostname.replace(/^\[(.*)\]$/, '$1'), port: target.port || 80, path: target.pathname + target.search,
      method, headers: h, agent: false, localAddress,
    }, (res) => {
      const chunks = [];
      let size = 0;
      res.on('data', (c) => {
        size += c.length;
        if (size > MAX_BODY) req.destroy(new Error('공유기의 응답이 너무 큽니다.'));
        else chunks.push(c);
      });
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
      res.on('error', reject);
    });
    req.setTimeout(timeoutMs, () => req.destroy(new Error('공유기가 제때 응답하지 않았습니다.')));
    req.on('error', reject);
    req.end(body);
  });
}

async function fetchDescription(target, options) {
  const res = await request(target, options);
  // Redirects are not followed: the description must come from the gateway itself.
  if (res.status !== 200) throw new Error(`장치 설명을 받지 못했습니다 (HTTP ${res.status}).`);
  return parseXml(res.body);
}

module.exports = { atGateway, request, fetchDescription };
