"use strict";

// Owns opening a server's port to the internet (firewall, PCP / NAT-PMP, UPnP, IPv6) and closing it again.

const { network, igd } = require("./address-modules");
const { errorText } = require("../platform/error-text");
const { changeServer } = require("../servers/settings");
const { serverPort } = require("../servers/properties");
const { runtimeOf, existingRuntime, appendLog } = require("../servers/runtimes");
const { followFirewallChoice, dropFirewallRule, untickFirewall } = require("./firewall");
const { runUpnpHelper } = require("./windows-upnp");
const { createHelperMapping } = require("./helper-mapping");
const ports = require("./port-state");
const { publicNet } = require("./network-state");
const { listeningPort } = require("../servers/server-ports");
const { followAddressChange } = require("./server-domain");
const { refuseWhileQuitting } = require("../servers/quitting");
const { WORK, workOn, runWork } = require("../servers/server-work");
const { withParticle } = require("../../shared/particle");

/**
 * @typedef {import("../servers/settings").Server} Server
 * @typedef {import("./port-state").Mapping} Mapping
 * @typedef {import("./address-modules").Route} Route
 * @typedef {import("./address-modules").Device} Device
 */

const { IPV6 } = ports;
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

/**
 * @typedef {(name: string, ok: boolean, message?: string, skipped?: boolean) => void} Note
 */

/** The opening under way, by server. @type {Map<string, Promise<unknown>>} */
const openings = new Map();

/**
 * The user's approval is kept with the server: its port opens again at each start.
 * @param {Server} s @param {Record<string, any>} v
 */
async function openPort(s, v) {
  if (v.approved !== true) throw new Error("포트를 열려면 먼저 동의해 주세요.");
  const rt = runtimeOf(s.id);
  if (!rt.proc) throw new Error("서버를 먼저 시작하세요. 서버를 끄면 열었던 포트도 닫힙니다.");
  // Opening by itself after a start: the user's own opening follows it.
  await openings.get(s.id)?.catch(() => {});
  if (!rt.proc) throw new Error("서버를 먼저 시작하세요. 서버를 끄면 열었던 포트도 닫힙니다.");
  const work = workOn(s);
  if (work) throw new Error(`지금은 ${work} 중입니다.`);
  refuseWhileQuitting();
  if (s.keepPortOpen !== true) changeServer(s, { keepPortOpen: true });
  return trackedMapPort(s, v.firewall === true, { mayAsk: true });
}

/**
 * Quitting waits for it: a mapping made after the quit released the others would outlive the app.
 * @param {Server} s @param {boolean} firewall @param {{ mayAsk: boolean }} how
 */
function trackedMapPort(s, firewall, how) {
  const opening = runWork(s, WORK.portOpening, () => mapPort(s, firewall, how));
  openings.set(s.id, opening);
  const done = () => openings.get(s.id) === opening && openings.delete(s.id);
  opening.then(done, done);
  return opening;
}

/** @param {Server} s @param {boolean} firewall @param {{ mayAsk: boolean }} how */
async function mapPort(s, firewall, how) {
  const { session, dropped } = ports.beginOpening(s.id);
  await removeMappings(s, dropped);
  const port = listeningPort(s);
  /** @type {Note} */
  const note = (name, ok, message = "", skipped = false) => ports.noteMethod(s.id, session, { name, ok, message, skipped });
  /** @param {Mapping} mapping @param {"ipv4" | "ipv6"} kind @param {string} name */
  const hold = (mapping, kind, name) => {
    if (!ports.holdMapping(s.id, session, mapping, kind)) return false;
    watch(s, session, mapping, name, kind === "ipv4");
    return true;
  };

  /** @type {Route[]} */
  let routes = [];
  let routeProblem = "";
  try {
    routes = await network.defaultRoutes();
  } catch (err) {
    routeProblem = errorText(err);
  }
  const route = routes[0];
  if (route) ports.showFound(s.id, session, { gateway: route.gateway, localAddress: route.interface });
  await followFirewallChoice(s, firewall, port, route ? route.interface : null, note, how);
  if (routeProblem) note("기본 경로", false, routeProblem);
  /** @type {Device | null} */
  let device = null;
  let open = false;
  // Once the server stopped or the port was closed meanwhile, nothing more is tried.
  const goOn = () => !open && ports.isCurrent(s.id, session);
  /** @param {string} method @param {string | null} externalAddress @param {number} externalPort */
  const opened = (method, externalAddress, externalPort) => {
    open = true;
    ports.showFound(s.id, session, { open: true, method, externalAddress, externalPort });
  };
  if (route) {
    const ownerTag = ownerTagOf(s);
    try {
      const mapper = network.createPortMapper({ gateway: route.gateway, internalPort: port });
      const m = await mapper.start();
      if (hold(mapper, "ipv4", "PCP / NAT-PMP")) opened(m.method === "pcp" ? "PCP" : "NAT-PMP", m.externalAddress, m.externalPort);
      else await mapper.stop();
      note("PCP / NAT-PMP", true, m.method === "pcp" ? "PCP" : "NAT-PMP");
    } catch (err) {
      note("PCP / NAT-PMP", false, errorText(err));
    }
    if (goOn()) {
      try {
        device = await igd.discover({ gateway: route.gateway, timeoutMs: 3000 });
        if (!device) throw new Error("공유기가 UPnP 요청에 답하지 않았습니다.");
        const lease = igd.createLease(device, { externalPort: port, internalPort: port, internalClient: route.interface, ownerTag });
        const started = await lease.start();
        if (hold(lease, "ipv4", "UPnP-IGD")) opened("UPnP-IGD", (started && started.externalAddress) || null, port);
        else await lease.stop();
        note("UPnP-IGD", true);
      } catch (err) {
        note("UPnP-IGD", false, errorText(err));
      }
    }
    if (goOn()) {
      try {
        const helper = createHelperMapping({ port, ownerTag, localIPv4: route.interface });
        const started = await helper.start();
        if (hold(helper, "ipv4", "Windows UPnP 도우미")) opened("Windows UPnP 도우미", started.externalAddress, port);
        else await helper.stop();
        note("Windows UPnP 도우미", true);
      } catch (err) {
        note("Windows UPnP 도우미", false, errorText(err));
      }
    }
  } else if (!routeProblem) {
    note("기본 경로", false, "기본 게이트웨이를 찾지 못했습니다. 네트워크 연결을 확인하세요.");
  }

  if (ports.isCurrent(s.id, session)) await openIpv6(s, session, port, route, device, note, hold);
  if (!ports.isCurrent(s.id, session)) {
    // The server stopped or the port was closed meanwhile; what was mapped went with that.
    throw new Error("포트를 여는 동안 서버가 꺼지거나 포트가 닫혀, 방금 연 포트를 다시 닫았습니다.");
  }
  ports.showFound(s.id, session, { addressNote: addressNote(ports.portView(s.id).externalAddress), checkedAt: new Date().toISOString() });
  return publicNet(s);
}

/**
 * A mapping or pinhole the router stops renewing no longer counts as open; a new address the router
 * reports for the port is followed.
 * @param {Server} s @param {number} session @param {Mapping} mapping @param {string} name @param {boolean} followAddress
 */
function watch(s, session, mapping, name, followAddress) {
  mapping.on("lost", (err) => {
    if (ports.mappingLost(s.id, session, mapping, { name, ok: false, message: `갱신 실패: ${errorText(err)}` })) {
      appendLog(s, `[Wrenbarrow] 포트 연결이 끊겼습니다: ${errorText(err)}`);
    }
  });
  if (!followAddress) return;
  mapping.on("changed", (now) => {
    const address = now.externalAddress;
    if (!address || !ports.addressChanged(s.id, session, { externalAddress: address, externalPort: now.externalPort, addressNote: addressNote(address) })) return;
    appendLog(s, `[Wrenbarrow] 공유기의 공인 주소가 바뀌었습니다: ${address}`);
    followAddressChange(s);
  });
}

/**
 * A connection from this PC to its own IPv6 address never crosses the router, so
 * IPv6 counts as open only once the router's firewall has a pinhole for it.
 * @param {Server} s @param {number} session @param {number} port @param {Route | undefined} route @param {Device | null} device @param {Note} note
 * @param {(mapping: Mapping, kind: "ipv6", name: string) => boolean} hold
 */
async function openIpv6(s, session, port, route, device, note, hold) {
  let six;
  try {
    six = await network.checkIpv6(port, { timeoutMs: 3000, temporary: await network.temporaryIpv6Addresses() });
  } catch (err) {
    note(IPV6, false, errorText(err));
    return;
  }
  ports.showFound(s.id, session, { ipv6: six.address });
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
  /** @type {Mapping | null} */
  let pinhole = null;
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
      pinhole = mapper;
      how = "PCP";
    } catch (err) {
      problems.push(`PCP: ${errorText(err)}`);
    }
  }
  if (gateway6 && !pinhole && route) {
    try {
      const found = device || (await igd.discover({ gateway: route.gateway, timeoutMs: 3000 }));
      if (!found) throw new Error("공유기가 UPnP 요청에 답하지 않았습니다.");
      const made = igd.createPinhole(found, { gateway6, internalClient: six.address, internalPort: port });
      await made.start();
      pinhole = made;
      how = "UPnP-IGD";
    } catch (err) {
      problems.push(`UPnP-IGD: ${errorText(err)}`);
    }
  }
  if (!pinhole) {
    note(IPV6, false, `이 PC는 IPv6 주소 ${withParticle(six.address, "으로/로")} 접속을 받지만, 공유기 방화벽이 친구의 접속을 들여보내는지는 확인하지 못했습니다 (${problems.join(", ")}).`);
    return;
  }
  if (!hold(pinhole, "ipv6", IPV6)) {
    await pinhole.stop();
    return;
  }
  const open = ports.portView(s.id).open;
  ports.showFound(s.id, session, { ipv6Open: true, ...(open ? {} : { open: true, method: IPV6 }) });
  note(IPV6, true, `${six.address} (공유기 방화벽을 ${withParticle(how, "으로/로")} 열었습니다)`);
}

/** Removals under way, by server: a second release (quitting after a stop) waits for the first. @type {Map<string, Promise<unknown>>} */
const removals = new Map();

/** Removes every mapping this server holds; used on stop, on quit and when the port is closed. @param {Server} s */
async function releaseNetwork(s) {
  const removal = Promise.all([removals.get(s.id), removeMappings(s, ports.endOpening(s.id))]);
  removals.set(s.id, removal);
  await removal;
  if (removals.get(s.id) === removal) removals.delete(s.id);
}

/** @param {Server} s @param {Mapping[]} mappings */
async function removeMappings(s, mappings) {
  const results = await Promise.allSettled(mappings.map((m) => m.stop()));
  for (const r of results) if (r.status === "rejected") appendLog(s, `[Wrenbarrow] 포트 설정을 지우지 못했습니다: ${errorText(r.reason)}`);
}

/** Closing the port also takes the firewall rule away, and the port no longer opens at each start. @param {Server} s */
async function closePort(s) {
  if (s.keepPortOpen) changeServer(s, { keepPortOpen: false });
  await releaseNetwork(s);
  if (!(await dropFirewallRule(s))) throw new Error(ports.portView(s.id).firewall);
  return publicNet(s);
}

/** @param {Server} s */
async function removeFirewallRule(s) {
  await untickFirewall(s);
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

module.exports = { openPort, trackedMapPort, closePort, removeFirewallRule, releaseNetwork, removeStaleMappings };
