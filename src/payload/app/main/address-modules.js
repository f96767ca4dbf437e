"use strict";

// Owns loading the three address modules, which ship as files of their own beside main.js.

const { appFile } = require("./paths");

/**
 * @typedef {{ destination: string, netmask: string, gateway: string, interface: string, metric: number }} Route
 * @typedef {{ method: "pcp" | "nat-pmp", externalAddress: string, externalPort: number, lifetime: number }} Mapping
 * @typedef {{ start(): Promise<Mapping>, stop(): Promise<void>, on(event: "lost", listener: (err: Error) => void): unknown }} PortMapper
 * @typedef {{
 *   classifyAddress(text: string): { family: 4 | 6, public: boolean, range: string },
 *   defaultRoutes(options?: object): Promise<Route[]>,
 *   createPortMapper(options: { gateway: string, internalPort: number, lifetime?: number }): PortMapper,
 *   checkIpv6(port: number, options: { timeoutMs: number }): Promise<{ address: string | null, reachable: boolean }>,
 * }} NetworkModule
 * @typedef {{ start(): Promise<unknown>, stop(): Promise<unknown>, on(event: "lost", listener: (err: Error) => void): unknown }} Lease
 * @typedef {{
 *   discover(options: { gateway: string, timeoutMs: number }): Promise<object | null>,
 *   externalAddress(device: object): Promise<string>,
 *   createLease(device: object, options: { externalPort: number, internalPort: number, internalClient: string, ownerTag: string, leaseSeconds?: number }): Lease,
 * }} IgdModule
 * @typedef {{ a: string[], aaaa: string[], srv: { target: string, port: number }[], matches: { a: boolean, aaaa: boolean, srv: boolean } }} DomainCheck
 * @typedef {{
 *   ZONE: string,
 *   validateName(label: string): string | null,
 *   fullName(label: string): string,
 *   check(label: string, options: { ipv4: string | null, ipv6: string | null, port: number }): Promise<DomainCheck>,
 *   update(label: string, token: string, options: { ipv4: string | null, ipv6: string | null }): Promise<{ ok: true }>,
 *   redact(text: string, token: string): string,
 * }} DomainModule
 */

// Loaded by file name at run time, so each keeps its own type checking and stays out of the bundle.
/** @param {string} name */
function shippedModule(name) {
  return require(appFile(name));
}

/** @type {NetworkModule} */
const network = shippedModule("network.js");
/** @type {IgdModule} */
const igd = shippedModule("igd.js");
/** @type {DomainModule} */
const domain = shippedModule("domain.js");

module.exports = { network, igd, domain };
