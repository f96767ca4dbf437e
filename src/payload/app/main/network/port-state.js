"use strict";

// Owns each server's port state: the mappings held on the router for it, what the network page shows
// of them, and the name check made against them. One object per server, changed only here. Each
// opening is a numbered session: what a mapping of an ended opening reports later changes nothing.

/**
 * @typedef {import("./address-modules").PortMapper | import("./address-modules").Lease} Mapping
 * @typedef {import("./address-modules").DomainCheck} DomainCheck
 * @typedef {{ name: string, ok: boolean, message: string, skipped?: boolean }} MethodRow
 * @typedef {{
 *   open: boolean, method: string, methods: MethodRow[], externalAddress: string | null, externalPort: number | null,
 *   addressNote: string, ipv6: string | null, ipv6Open: boolean, checkedAt: string,
 *   domainCheck: DomainCheck | null, domainError: string, domainUpdate: string, firewall: string, reopenError: string,
 *   gateway: string | null, localAddress: string | null,
 * }} PortView
 * gateway, localAddress: the router and this PC's address on the way to it, for opening the port by hand.
 * @typedef {{ session: number, ipv4: Mapping[], pinhole: Mapping | null, view: PortView }} PortState
 */

/** How a port opened over IPv6 alone is named. */
const IPV6 = "IPv6 직접 연결";

/** @type {Map<string, PortState>} */
const states = new Map();
let sessions = 0;

/** @param {Partial<PortView>} [keep] @returns {PortView} */
function blankView(keep = {}) {
  return {
    open: false, method: "", methods: [], externalAddress: null, externalPort: null, addressNote: "", ipv6: null, ipv6Open: false,
    checkedAt: "", domainCheck: null, domainError: "", domainUpdate: "", firewall: "", reopenError: "", gateway: null, localAddress: null, ...keep,
  };
}

/** @param {string} id */
function stateOf(id) {
  let st = states.get(id);
  if (!st) {
    st = { session: 0, ipv4: [], pinhole: null, view: blankView() };
    states.set(id, st);
  }
  return st;
}

/** What the page shows of a server's port, as a copy. @param {string} id @returns {PortView} */
function portView(id) {
  const v = stateOf(id).view;
  return { ...v, methods: v.methods.map((m) => ({ ...m })) };
}

/**
 * Ends the current opening: its mappings are handed back to be removed, and what it showed goes, the
 * name's check among it (it was made against this opening's address and port). The firewall's note
 * stays: the rule outlives the mapping.
 * @param {string} id @returns {Mapping[]}
 */
function endOpening(id) {
  const st = states.get(id);
  if (!st) return [];
  const dropped = [...st.ipv4, ...(st.pinhole ? [st.pinhole] : [])];
  st.session = 0;
  st.ipv4 = [];
  st.pinhole = null;
  st.view = blankView({ firewall: st.view.firewall });
  return dropped;
}

/** Ends the current opening and begins the next. @param {string} id */
function beginOpening(id) {
  const st = stateOf(id);
  const dropped = endOpening(id);
  st.session = ++sessions;
  return { session: st.session, dropped };
}

/** @param {string} id @param {number} session */
function isCurrent(id, session) {
  return session !== 0 && stateOf(id).session === session;
}

/**
 * Records a mapping made for `session`: "ipv4" for the port, "ipv6" for the router firewall's pinhole.
 * @param {string} id @param {number} session @param {Mapping} mapping @param {"ipv4" | "ipv6"} kind
 * @returns {boolean} false when that opening has ended meanwhile: the caller removes the mapping
 */
function holdMapping(id, session, mapping, kind) {
  if (!isCurrent(id, session)) return false;
  const st = stateOf(id);
  if (kind === "ipv6") st.pinhole = mapping;
  else st.ipv4.push(mapping);
  return true;
}

/** @param {string} id @param {number} session @param {MethodRow} row */
function noteMethod(id, session, row) {
  if (isCurrent(id, session)) stateOf(id).view.methods.push(row);
}

/**
 * What an opening found: the way the port was opened and the address it gave, or IPv6's state.
 * @param {string} id @param {number} session
 * @param {Partial<Pick<PortView, "open" | "method" | "externalAddress" | "externalPort" | "addressNote" | "ipv6" | "ipv6Open" | "checkedAt" | "gateway" | "localAddress">>} found
 */
function showFound(id, session, found) {
  if (isCurrent(id, session)) Object.assign(stateOf(id).view, found);
}

/**
 * A mapping the router stopped renewing no longer counts as open; a lost pinhole closes IPv6 only.
 * @param {string} id @param {number} session @param {Mapping} mapping @param {MethodRow} row
 * @returns {boolean} whether it was this opening's
 */
function mappingLost(id, session, mapping, row) {
  if (!isCurrent(id, session)) return false;
  const st = stateOf(id);
  const v = st.view;
  if (mapping === st.pinhole) {
    v.ipv6Open = false;
    if (v.method === IPV6) v.open = false;
  } else {
    v.open = false;
  }
  v.methods.push(row);
  return true;
}

/**
 * The router gave the port another address: the share address follows, and the name is offered
 * again only once checked against the new one.
 * @param {string} id @param {number} session @param {{ externalAddress: string, externalPort: number, addressNote: string }} now
 * @returns {boolean} whether it was this opening's
 */
function addressChanged(id, session, now) {
  if (!isCurrent(id, session)) return false;
  Object.assign(stateOf(id).view, now, { domainCheck: null, checkedAt: new Date().toISOString() });
  return true;
}

/** @param {string} id @param {{ check?: DomainCheck | null, error?: string, update?: string }} result */
function showDomain(id, { check, error, update }) {
  const v = stateOf(id).view;
  if (check !== undefined) v.domainCheck = check;
  if (error !== undefined) v.domainError = error;
  if (update !== undefined) v.domainUpdate = update;
}

/** @param {string} id @param {string} text */
function showFirewall(id, text) {
  stateOf(id).view.firewall = text;
}

/** Why the port did not open again at the server's last start, or "". @param {string} id @param {string} text */
function showReopenError(id, text) {
  stateOf(id).view.reopenError = text;
}

/** The server is off the list. @param {string} id */
function forgetPortState(id) {
  states.delete(id);
}

module.exports = {
  IPV6, portView, beginOpening, endOpening, isCurrent, holdMapping, noteMethod, showFound, mappingLost, addressChanged,
  showDomain, showFirewall, showReopenError, forgetPortState,
};
