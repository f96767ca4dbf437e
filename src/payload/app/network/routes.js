'use strict';

// Owns the default routes, IPv4 and IPv6, as route.exe prints them.

const net = require('net');
const { IPV4 } = require('./address-text');
const { classifyAddress } = require('./address-ranges');
const { runHidden, systemProgram } = require('./system-programs');

// route.exe localizes every header and "On-link", so the table is recognised by
// the shape of its rows, not by its titles. Persistent-route rows have four
// columns and are not active routes.
function parseRoutePrint(text) {
  const routes = [];
  for (const line of String(text).split(/\r?\n|\r/)) {
    const cols = line.trim().split(/\s+/);
    if (cols.length !== 5) continue;
    const [destination, netmask, gateway, iface, metricText] = cols;
    if (destination !== '0.0.0.0' || netmask !== '0.0.0.0') continue;
    if (!IPV4.test(gateway) || net.isIPv4(gateway) === false) continue;
    if (!net.isIPv4(iface) || !/^\d{1,10}$/.test(metricText)) continue;
    routes.push({ destination, netmask, gateway, interface: iface, metric: Number(metricText) });
  }
  return routes.sort((a, b) => a.metric - b.metric);
}

// route.exe print -6: rows of interface index, metric, destination and gateway.
// Active and persistent routes share that shape, so only the first block of
// rows (between the rules of "=" signs) counts: the active routes come first.
const ROUTE6_ROW = /^\s*(\d{1,10})\s+(\d{1,10})\s+(\S+)\s+(\S+)\s*$/;

function parseRoutePrint6(text) {
  const blocks = String(text).split(/^=+\s*$/m);
  for (const block of blocks) {
    const rows = block.split(/\r?\n|\r/).map((line) => ROUTE6_ROW.exec(line)).filter((m) => m && m[3].includes('/'));
    if (rows.length === 0) continue;
    const routes = [];
    for (const [, index, metric, destination, gateway] of rows) {
      if (destination !== '::/0' || !net.isIPv6(gateway) || /%/.test(gateway)) continue;
      const scoped = classifyAddress(gateway).range === 'link-local' ? `${gateway}%${index}` : gateway;
      routes.push({ gateway: scoped, interfaceIndex: Number(index), metric: Number(metric) });
    }
    return routes.sort((a, b) => a.metric - b.metric);
  }
  return [];
}

async function readRoutes(family, parse, run) {
  let out;
  try {
    out = await run(systemProgram('route.exe'), ['print', `-${family}`]);
  } catch (err) {
    throw new Error(`기본 경로를 읽지 못했습니다: ${err && err.message ? err.message : err}`);
  }
  return parse(Buffer.isBuffer(out) ? out.toString('latin1') : out);
}

function defaultRoutes({ run = runHidden } = {}) {
  return readRoutes(4, parseRoutePrint, run);
}

function defaultRoutes6({ run = runHidden } = {}) {
  return readRoutes(6, parseRoutePrint6, run);
}

module.exports = { parseRoutePrint, parseRoutePrint6, defaultRoutes, defaultRoutes6 };
