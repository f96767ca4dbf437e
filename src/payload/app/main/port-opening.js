"use strict";

// Owns opening a server's port to the internet (firewall, PCP / NAT-PMP, UPnP, IPv6) and closing it again.

const { network, igd } = require("./address-modules");
const { errorText } = require("./error-text");
const { saveSettings } = require("./settings");
const { resolveJava } = require("./java");
const { serverPort } = require("./properties");
const { runtimeOf, existingRuntime, emptyNet, appendLog } = require("./runtimes");
const { runFirewall } = require("./firewall");
const { runUpnpHelper } = require("./windows-upnp");
const { publicNet } = require("./network-state");

/**
 * @typedef {import("./settings").Server} Server
 * @typedef {import("./runtimes").NetState} NetState
 * @typedef {import("./address-modules").Route} Route
 */

/** @param {Server} s */
function ownerTagOf(s) {
  return `Wrenbarrow ${s.id}`;
}

/** @param {string | null} address */
function addressNote(address) {
  if (!address) return "";
  try {
    const c = network.classifyAddress(address);
    if (c.public) return "";
    if (c.range === "cgnat") return "인터넷 회사가 주소를 여럿이 나눠 쓰게 하고 있어(CGNAT) 이 주소로는 밖에서 들어올 수 없습니다. 인터넷 회사에 공인 IP를 요청하거나 호스팅 업체를 쓰세요.";
    if (c.range === "private") return "공유기 바깥에 공유기가 하나 더 있습니다(이중 NAT). 바깥 공유기에서도 포트를 열어야 합니다.";
    return `공인 주소가 아닙니다(${c.range}). 밖에서 이 주소로 들어올 수 없습니다.`;
  } catch {
    return "";
  }
}

/** @param {Server} s @param {Record<string, any>} v */
async function openPort(s, v) {
  if (v.approved !== true) throw new Error("포트를 열려면 먼저 동의해 주세요.");
  const rt = runtimeOf(s.id);
  if (!rt.proc) throw new Error("서버를 먼저 시작하세요. 서버가 멈추면 열었던 포트도 닫힙니다.");
  if (rt.busy) throw new Error(`지금은 ${rt.busy} 중입니다.`);
  rt.busy = "포트 열기";
  try {
    await releaseNetwork(s);
    const net = rt.net;
    const port = serverPort(s);
    /** @param {string} name @param {boolean} ok @param {string} [message] @param {boolean} [skipped] */
    const note = (name, ok, message = "", skipped = false) => net.methods.push({ name, ok, message, skipped });

    if (s.firewall !== (v.firewall === true)) {
      s.firewall = v.firewall === true;
      saveSettings();
    }
    if (s.firewall) {
      try {
        await runFirewall("add", port, resolveJava(s));
        net.firewall = "허용 규칙이 있습니다.";
        note("Windows 방화벽", true);
      } catch (err) {
        net.firewall = errorText(err);
        note("Windows 방화벽", false, errorText(err));
      }
    }

    /** @type {Route[]} */
    let routes = [];
    try {
      routes = await network.defaultRoutes();
    } catch (err) {
      note("기본 경로", false, errorText(err));
    }
    const route = routes[0];
    if (route) {
      const ownerTag = ownerTagOf(s);
      try {
        const mapper = network.createPortMapper({ gateway: route.gateway, internalPort: port });
        const m = await mapper.start();
        mapper.on("lost", (err) => {
          net.open = false;
          net.methods.push({ name: "PCP / NAT-PMP", ok: false, message: `갱신 실패: ${errorText(err)}` });
          appendLog(s, `[Wrenbarrow] 포트 연결이 끊겼습니다: ${errorText(err)}`);
        });
        net.mapper = mapper;
        Object.assign(net, { open: true, method: m.method === "pcp" ? "PCP" : "NAT-PMP", externalAddress: m.externalAddress, externalPort: m.externalPort });
        note("PCP / NAT-PMP", true, m.method === "pcp" ? "PCP" : "NAT-PMP");
      } catch (err) {
        note("PCP / NAT-PMP", false, errorText(err));
      }
      if (!net.open) {
        try {
          const device = await igd.discover({ gateway: route.gateway, timeoutMs: 3000 });
          if (!device) throw new Error("공유기가 UPnP 요청에 답하지 않았습니다.");
          const lease = igd.createLease(device, { externalPort: port, internalPort: port, internalClient: route.interface, ownerTag });
          await lease.start();
          net.lease = lease;
          lease.on("lost", (err) => {
            net.open = false;
            net.methods.push({ name: "UPnP-IGD", ok: false, message: `갱신 실패: ${errorText(err)}` });
            appendLog(s, `[Wrenbarrow] 포트 연결이 끊겼습니다: ${errorText(err)}`);
          });
          let external = null;
          try {
            external = await igd.externalAddress(device);
          } catch {}
          Object.assign(net, { open: true, method: "UPnP-IGD", externalAddress: external, externalPort: port });
          note("UPnP-IGD", true);
        } catch (err) {
          note("UPnP-IGD", false, errorText(err));
        }
      }
      if (!net.open) {
        try {
          const answer = await runUpnpHelper("add", port, ownerTag, route.interface);
          net.helper = { port, ownerTag, localIPv4: route.interface };
          const ip = /\b\d{1,3}(\.\d{1,3}){3}\b/.exec(answer);
          Object.assign(net, { open: true, method: "Windows UPnP 도우미", externalAddress: ip ? ip[0] : null, externalPort: port });
          note("Windows UPnP 도우미", true);
        } catch (err) {
          note("Windows UPnP 도우미", false, errorText(err));
        }
      }
    } else if (routes.length === 0 && !net.methods.some((m) => m.name === "기본 경로")) {
      note("기본 경로", false, "기본 게이트웨이를 찾지 못했습니다. 네트워크 연결을 확인하세요.");
    }

    try {
      const six = await network.checkIpv6(port, { timeoutMs: 3000 });
      net.ipv6 = six.address;
      net.ipv6Reachable = six.reachable;
      note("IPv6 직접 연결", six.reachable, six.address ? (six.reachable ? six.address : "공인 IPv6 주소로 서버에 닿지 않습니다.") : "이 PC에는 공인 IPv6 주소가 없습니다.", !six.address);
      if (!net.open && six.reachable) Object.assign(net, { open: true, method: "IPv6 직접 연결" });
    } catch (err) {
      note("IPv6 직접 연결", false, errorText(err));
    }
    if (rt.net !== net || !rt.proc) {
      // The server stopped or the port was closed meanwhile; what we just mapped would outlive it.
      await dropMappings(s, net);
      throw new Error("포트를 여는 동안 서버가 멈추거나 포트가 닫혀, 방금 연 포트를 다시 닫았습니다.");
    }
    net.addressNote = addressNote(net.externalAddress);
    net.checkedAt = new Date().toISOString();
    return publicNet(s);
  } finally {
    rt.busy = "";
  }
}

/** Removes every mapping this server holds; used on stop, on quit and before re-opening. */
/** @param {Server} s */
async function releaseNetwork(s) {
  const rt = existingRuntime(s.id);
  if (!rt) return;
  const net = rt.net;
  const keep = { domainCheck: net.domainCheck, firewall: net.firewall };
  rt.net = Object.assign(emptyNet(), keep);
  await dropMappings(s, net);
}

/** @param {Server} s @param {NetState} net */
async function dropMappings(s, net) {
  const { mapper, lease, helper } = net;
  Object.assign(net, { mapper: null, lease: null, helper: null, open: false });
  const jobs = [];
  if (mapper) jobs.push(mapper.stop());
  if (lease) jobs.push(lease.stop());
  if (helper) jobs.push(runUpnpHelper("remove", helper.port, helper.ownerTag, helper.localIPv4));
  const results = await Promise.allSettled(jobs);
  for (const r of results) if (r.status === "rejected") appendLog(s, `[Wrenbarrow] 포트 설정을 지우지 못했습니다: ${errorText(r.reason)}`);
}

/** @param {Server} s @param {Record<string, any>} v */
async function closePort(s, v) {
  await releaseNetwork(s);
  if (v.firewall === true) {
    await runFirewall("remove", serverPort(s), resolveJava(s));
    runtimeOf(s.id).net.firewall = "허용 규칙을 지웠습니다.";
    s.firewall = false;
    saveSettings();
  }
  return publicNet(s);
}

module.exports = { openPort, closePort, releaseNetwork };
