'use strict';

// Owns reading a gateway's device description: which WAN connection service to
// control, at which address, and whether it can open IPv6 pinholes.

const { walk, textOf } = require('./xml');
const { atGateway, fetchDescription } = require('./gateway-http');
const { shown } = require('./shown-text');

const SERVICE_TYPES = [
  'urn:schemas-upnp-org:service:WANIPConnection:2',
  'urn:schemas-upnp-org:service:WANIPConnection:1',
  'urn:schemas-upnp-org:service:WANPPPConnection:1',
];
const PINHOLE_SERVICE = 'urn:schemas-upnp-org:service:WANIPv6FirewallControl:1';

async function describe(location, gateway, timeoutMs) {
  const doc = await fetchDescription(location, { timeoutMs });
  let base = location;
  const urlBase = textOf(doc, 'URLBase');
  if (urlBase) { try { base = new URL(urlBase); } catch (_) { /* keep location */ } }
  const services = [...walk(doc)].filter((n) => n.name === 'service');
  const controlOf = (type) => {
    for (const s of services) {
      if (textOf(s, 'serviceType') !== type) continue;
      let control;
      try { control = new URL(textOf(s, 'controlURL') || '', base); } catch (_) { continue; }
      if (atGateway(control, gateway)) return control;
    }
    return null;
  };
  const pinhole = controlOf(PINHOLE_SERVICE);
  for (const type of SERVICE_TYPES) {
    const control = controlOf(type);
    if (!control) continue;
    return {
      gateway, location: location.href, controlURL: control.href, serviceType: type,
      friendlyName: shown(textOf(doc, 'friendlyName') || ''),
      udn: textOf(doc, 'UDN') || '',
      pinholeControlURL: pinhole ? pinhole.href : null,
    };
  }
  throw new Error('공유기에서 쓸 수 있는 WAN 연결 서비스를 찾지 못했습니다.');
}

module.exports = { PINHOLE_SERVICE, describe };
