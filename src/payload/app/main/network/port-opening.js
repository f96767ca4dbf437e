"use strict";

// Owns opening a server's port to the internet (firewall, PCP / NAT-PMP, UPnP, IPv6) and closing it again.

const { network, igd } = require("./address-modules");
const { errorText } = require("../platform/error-text");
const { changeServer } = require("../servers/settings");
const { serverPort } = require("../servers/properties");
const { runtimeOf, existingRuntime, emptyNet, appendLog } = require("../servers/runtimes");
const { followFirewallChoice, dropFirewallRule } = require("./firewall");
const { runUpnpHelper } = require("./windows-upnp");
const { IPV6, publicNet, listeningPort } = require("./network-state");
const { followAddressChange } = require("./server-domain");
const { WORK, workOn, runWork } = require("../servers/server-work");

/**
 * @typedef {import("../servers/settings").Server} Server
 * @typedef {import("../servers/runtimes").NetState} NetState
 * @typedef {import("./address-modules").Route} Route
 * @typedef {import("./address-modules").Device} Device
 * @typedef {import("./address-modules").PortMapper} PortMapper
 * @typedef {import("./address-modules").Lease} Lease
 */

const OWNER_PREFIX = "Wrenbarrow ";

/** @param {Server} s */
function ownerTagOf(s) {
  return `${OWNER_PREFIX}${s.id}`;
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

/** @typedef {import("./firewall").Note} Note */

/** @param {Server} s @param {Record<string, any>} v */
function openPort(s, v) {
  if (v.approved !== true) throw new Error("포트를 열려면 먼저 동의해 주세요.");
  const rt = runtimeOf(s.id);
  if (!rt.proc) throw new Error("서버를 먼저 시작하세요. 서버가 멈추면 열었던 포트도 닫힙니다.");
  const work = workOn(s);
  if (work) throw new Error(`지금은 ${work} 중입니다.`);
  // Quitting waits for it: a mapping made after the quit released the others would outlive the app.
  return runWork(s, WORK.portOpening, () => mapPort(s, v.firewall === true));
}

/** @param {Server} s @param {boolean} firewall */
async function mapPort(s, firewall) {
  const rt = runtimeOf(s.id);
  await releaseNetwork(s);
  const net = rt.net;
  const port = listeningPort(s);
  /** @type {Note} */
  const note = (name, ok, message = "", skipped = false) => {
    net.methods.push({ name, ok, message, skipped });
  };

  await followFirewallChoice(s, firewall, port, note);

  /** @type {Route[]} */
  let routes = [];
  try {
    routes = await network.defaultRoutes();
  } catch (err) {
    note("기본 경로", false, errorText(err));
  }
  const route = routes[0];
  if (route) Object.assign(net, { gateway: route.gateway, localAddress: route.interface });
  /** @type {Device | null} */
  let device = null;
  if (route) {
    const ownerTag = ownerTagOf(s);
    try {
      const mapper = network.createPortMapper({ gateway: route.gateway, internalPort: port });
      const m = await mapper.start();
      watch(s, net, mapper, "PCP / NAT-PMP");
      mapper.on("changed", (now) => addressChanged(s, net, now.externalAddress, now.externalPort));
      net.mapper = mapper;
      Object.assign(net, { open: true, method: m.method === "pcp" ? "PCP" : "NAT-PMP", externalAddress: m.externalAddress, externalPort: m.externalPort });
      note("PCP / NAT-PMP", true, m.method === "pcp" ? "PCP" : "NAT-PMP");
    } catch (err) {
      note("PCP / NAT-PMP", false, errorText(err));
    }
    if (!net.open) {
      try {
        device = await igd.discover({ gateway: route.gateway, timeoutMs: 3000 });
        if (!device) throw new Error("공유기가 UPnP 요청에 답하지 않았습니다.");
        const lease = igd.createLease(device, { externalPort: port, internalPort: port, internalClient: route.interface, ownerTag });
        const started = await lease.start();
        net.lease = lease;
        watch(s, net, lease, "UPnP-IGD");
        lease.on("changed", (now) => addressChanged(s, net, now.externalAddress, now.externalPort));
        Object.assign(net, { open: true, method: "UPnP-IGD", externalAddress: (started && started.externalAddress) || null, externalPort: port });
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

  await openIpv6(s, net, port, route, device, note);
  if (rt.net !== net || !rt.proc) {
    // The server stopped or the port was closed meanwhile; what we just mapped would outlive it.
    await dropMappings(s, net);
    throw new Error("포트를 여는 동안 서버가 멈추거나 포트가 닫혀, 방금 연 포트를 다시 닫았습니다.");
  }
  net.addressNote = addressNote(net.externalAddress);
  net.checkedAt = new Date().toISOString();
  return publicNet(s);
}

/**
 * A mapping or pinhole the router stops renewing no longer counts as open.
 * @param {Server} s @param {NetState} net @param {PortMapper | Lease} held @param {string} name
 */
function watch(s, net, held, name) {
  held.on("lost", (err) => {
    if (held === net.pinhole) {
      net.ipv6Open = false;
      if (net.method === IPV6) net.open = false;
    } else {
      net.open = false;
    }
    net.methods.push({ name, ok: false, message: `갱신 실패: ${errorText(err)}` });
    appendLog(s, `[Wrenbarrow] 포트 연결이 끊겼습니다: ${errorText(err)}`);
  });
}

/** @param {Server} s @param {NetState} net @param {string | null} address @param {number} externalPort */
function addressChanged(s, net, address, externalPort) {
  if (runtimeOf(s.id).net !== net || !address) return;
  Object.assign(net, { externalAddress: address, externalPort, addressNote: addressNote(address), checkedAt: new Date().toISOString() });
  appendLog(s, `[Wrenbarrow] 공유기의 공인 주소가 바뀌었습니다: ${address}`);
  followAddressChange(s);
}

/**
 * A connection from this PC to its own IPv6 address never crosses the router, so
 * IPv6 counts as open only once the router's firewall has a pinhole for it.
 * @param {Server} s @param {NetState} net @param {number} port @param {Route | undefined} route @param {Device | null} device @param {Note} note
 */
async function openIpv6(s, net, port, route, device, note) {
  let six;
  try {
    six = await network.checkIpv6(port, { timeoutMs: 3000, temporary: await network.temporaryIpv6Addresses() });
  } catch (err) {
    note(IPV6, false, errorText(err));
    return;
  }
  net.ipv6 = six.address;
  if (!six.address) {
    note(IPV6, false, "이 PC에는 공인 IPv6 주소가 없습니다.", true);
    return;
  }
  if (!six.listening) {
    note(IPV6, false, "공인 IPv6 주소로 서버에 닿지 않습니다.");
    return;
  }
  const problems = [];
  let how = "";
  let gateway6 = null;
  try {
    const routes6 = await network.defaultRoutes6();
    gateway6 = routes6.length ? routes6[0].gateway : null;
    if (!gateway6) problems.push("IPv6 기본 게이트웨이를 찾지 못했습니다.");
  } catch (err) {
    problems.push(errorText(err));
  }
  if (gateway6) {
    try {
      const mapper = network.createPortMapper({ gateway: gateway6, localAddress: six.address, internalPort: port });
      await mapper.start();
      net.pinhole = mapper;
      how = "PCP";
    } catch (err) {
      problems.push(`PCP: ${errorText(err)}`);
    }
  }
  if (gateway6 && !net.pinhole && route) {
    try {
      const found = device || (await igd.discover({ gateway: route.gateway, timeoutMs: 3000 }));
      if (!found) throw new Error("공유기가 UPnP 요청에 답하지 않았습니다.");
      const pinhole = igd.createPinhole(found, { gateway6, internalClient: six.address, internalPort: port });
      await pinhole.start();
      net.pinhole = pinhole;
      how = "UPnP-IGD";
    } catch (err) {
      problems.push(`UPnP-IGD: ${errorText(err)}`);
    }
  }
  if (!net.pinhole) {
    note(IPV6, false, `이 PC는 IPv6 주소 ${six.address}로 접속을 받지만, 공유기 방화벽이 친구의 접속을 들여보내는지는 확인하지 못했습니다 (${problems.join(", ")}).`);
    return;
  }
  watch(s, net, net.pinhole, IPV6);
  net.ipv6Open = true;
  note(IPV6, true, `${six.address} (공유기 방화벽을 ${how}로 열었습니다)`);
  if (!net.open) Object.assign(net, { open: true, method: IPV6 });
}

/** The user unticked the firewall option: the rule goes, after the administrator's approval. @param {Server} s */
async function removeFirewallRule(s) {
  if (!(await dropFirewallRule(s))) throw new Error(runtimeOf(s.id).net.firewall);
  if (s.firewall) changeServer(s, { firewall: false });
  return publicNet(s);
}

/** Removes every mapping this server holds; used on stop, on quit and before re-opening. */
/** @param {Server} s */
async function releaseNetwork(s) {
  const rt = existingRuntime(s.id);
  if (!rt) return;
  const net = rt.net;
  // The name's last check was against this opening's address and port.
  const keep = { firewall: net.firewall };
  rt.net = Object.assign(emptyNet(), keep);
  await dropMappings(s, net);
}

/** @param {Server} s @param {NetState} net */
async function dropMappings(s, net) {
  const { mapper, lease, helper, pinhole } = net;
  Object.assign(net, { mapper: null, lease: null, helper: null, pinhole: null, open: false, ipv6Open: false });
  const jobs = [];
  if (mapper) jobs.push(mapper.stop());
  if (lease) jobs.push(lease.stop());
  if (pinhole) jobs.push(pinhole.stop());
  if (helper) jobs.push(runUpnpHelper("remove", helper.port, helper.ownerTag, helper.localIPv4));
  const results = await Promise.allSettled(jobs);
  for (const r of results) if (r.status === "rejected") appendLog(s, `[Wrenbarrow] 포트 설정을 지우지 못했습니다: ${errorText(r.reason)}`);
}

/** Closing the port also takes the firewall rule away. @param {Server} s */
async function closePort(s) {
  await releaseNetwork(s);
  if (!(await dropFirewallRule(s))) throw new Error(runtimeOf(s.id).net.firewall);
  return publicNet(s);
}

/**
 * Mappings with our owner tag that no running server holds were left by a run that
 * ended without removing them (a crash, a power cut): they go at start. Another
 * program's mappings, those for other computers, and those of servers not in this
 * user's list (another Windows user's on this PC) stay.
 * @param {Server[]} servers
 */
async function removeStaleMappings(servers) {
  const routes = await network.defaultRoutes();
  const route = routes[0];
  if (!route) return [];
  const ours = new Map(servers.map((s) => [ownerTagOf(s), s]));
  // Asked again when each mapping is judged: asking the router takes long, and a port opened meanwhile is held.
  /** @param {string} tag */
  const stale = (tag) => {
    const s = ours.get(tag);
    return !!s && !existingRuntime(s.id)?.proc;
  };
  const device = await igd.discover({ gateway: route.gateway, timeoutMs: 3000 });
  if (device) return igd.removeStaleMappings(device, { internalClient: route.interface, isStale: stale });
  // Without our own view of the router, the system's UPnP object is asked about each server's port.
  const removed = [];
  for (const [tag, s] of ours) {
    if (!stale(tag)) continue;
    const port = serverPort(s);
    const answer = await runUpnpHelper("probe", port, tag, route.interface);
    if (!answer.startsWith("OURS") || !stale(tag)) continue;
    await runUpnpHelper("remove", port, tag, route.interface);
    removed.push({ externalPort: port, description: tag });
  }
  return removed;
}

module.exports = { openPort, closePort, releaseNetwork, removeFirewallRule, removeStaleMappings };
