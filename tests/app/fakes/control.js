"use strict";

// Behaviour of the fake address modules; tests replace the functions they care about.
// Addresses are from the documentation ranges: nothing here ever sends a packet.

const calls = [];
const note = (name, args) => calls.push({ name, args });

function defaults() {
  return {
    network: {
      classifyAddress(text) {
        if (/^100\.(6[4-9]|[7-9]\d|1[01]\d|12[0-7])\./.test(text)) return { family: 4, public: false, range: "cgnat" };
        if (/^(10|192\.168)\./.test(text)) return { family: 4, public: false, range: "private" };
        if (!/^[\d.]+$|:/.test(text)) throw new Error("IP 주소가 아닙니다.");
        return { family: text.includes(":") ? 6 : 4, public: true, range: "global" };
      },
      async defaultRoutes() {
        return [{ destination: "0.0.0.0", netmask: "0.0.0.0", gateway: "192.0.2.1", interface: "192.0.2.10", metric: 25 }];
      },
      createPortMapper(options) {
        note("createPortMapper", [options]);
        const listeners = [];
        return {
          async start() {
            note("mapper.start", [options]);
            return { method: "pcp", externalAddress: "203.0.113.7", externalPort: options.internalPort, lifetime: 120 };
          },
          async stop() {
            note("mapper.stop", [options]);
          },
          on(event, listener) {
            listeners.push(listener);
          },
          listeners,
        };
      },
      async defaultRoutes6() {
        return [];
      },
      async temporaryIpv6Addresses() {
        return new Set();
      },
      async networkCategory(interfaceAddress) {
        note("networkCategory", [interfaceAddress]);
        return "Private";
      },
      async checkIpv6(port) {
        note("checkIpv6", [port]);
        return { address: null, listening: false };
      },
    },
    igd: {
      async discover(options) {
        note("igd.discover", [options]);
        return null;
      },
      async externalAddress() {
        return "203.0.113.8";
      },
      createLease(device, options) {
        note("igd.createLease", [options]);
        return {
          async start() {
            note("lease.start", [options]);
            return { externalPort: options.externalPort, leaseSeconds: 120, externalAddress: "203.0.113.8" };
          },
          async stop() {
            note("lease.stop", [options]);
          },
          on() {},
        };
      },
      createPinhole(device, options) {
        note("igd.createPinhole", [options]);
        return {
          async start() {
            note("pinhole.start", [options]);
            return { firewall: true, leaseSeconds: 120 };
          },
          async stop() {
            note("pinhole.stop", [options]);
          },
          on() {},
        };
      },
      async removeStaleMappings(device, options) {
        note("igd.removeStaleMappings", [options]);
        return [];
      },
    },
    domain: {
      ZONE: "ddns.example",
      SITE: "https://www.ddns.example/",
      validateName(label) {
        return /^[a-z0-9](?:[a-z0-9-]{1,30}[a-z0-9])$/.test(label) ? null : "이름은 영문 소문자, 숫자, 하이픈으로 3~32자여야 합니다.";
      },
      fullName(label) {
        return `${label}.ddns.example`;
      },
      async check(label, options) {
        note("domain.check", [label, options]);
        return { a: [options.ipv4].filter(Boolean), aaaa: [], srv: [], matches: { a: true, aaaa: false, srv: false } };
      },
      async update(label, token, options) {
        note("domain.update", [label, options]);
        return { ok: true, a: options.ipv4 ? "set" : options.ipv6 ? "kept" : "cleared" };
      },
      redact(text, token) {
        return token ? String(text).split(token).join("***") : String(text);
      },
    },
  };
}

const control = { calls, ...defaults() };
control.reset = () => {
  calls.length = 0;
  Object.assign(control, defaults());
};
module.exports = control;
