"use strict";

// Owns loading the three address modules, which ship as files of their own beside main.js.

const { appFile } = require("../platform/paths");

/**
 * @typedef {{ destination: string, netmask: string, gateway: string, interface: string, metric: number }} Route
 * @typedef {{ gateway: string, interfaceIndex: number, metric: number }} Route6
 * @typedef {{ method: "pcp" | "nat-pmp", externalAddress: string, externalPort: number, lifetime: number }} Mapping
 * @typedef {{
 *   start(): Promise<Mapping>, stop(): Promise<unknown>,
 *   on(event: "lost", listener: (err: Error) => void): unknown,
 *   on(event: "changed", listener: (mapping: Mapping) => void): unknown,
 * }} PortMapper
 * @typedef {{
 *   classifyAddress(text: string): { family: 4 | 6, public: boolean, range: string },
 *   defaultRoutes(options?: object): Promise<Route[]>,
 *   defaultRoutes6(options?: object): Promise<Route6[]>,
 *   createPortMapper(options: { gateway: string, internalPort: number, localAddress?: string }): PortMapper,
 *   temporaryIpv6Addresses(): Promise<Set<string>>,
 *   networkCategory(interfaceAddress: string): Promise<string>,
 *   checkIpv6(port: number, options: { timeoutMs: number, temporary?: Set<string> }): Promise<{ address: string | null, listening: boolean }>,
 *   systemProgram(...parts: string[]): string,
 * }} NetworkModule
 * @typedef {{
 *   start(): Promise<any>, stop(): Promise<unknown>,
 *   on(event: "lost", listener: (err: Error) => void): unknown,
 *   on(event: "changed", listener: (now: { externalAddress: string | null, externalPort: number }) => void): unknown,
 * }} Lease
 * @typedef {{ gateway: string, location: string, controlURL: string, pinholeControlURL?: string | null }} Device
 * @typedef {{
 *   discover(options: { gateway: string, timeoutMs: number }): Promise<Device | null>,
 *   externalAddress(device: Device): Promise<string>,
 *   createLease(device: Device, options: { externalPort: number, internalPort: number, internalClient: string, ownerTag: string, leaseSeconds?: number }): Lease,
 *   createPinhole(device: Device, options: { gateway6: string, internalClient: string, internalPort: number }): Lease,
 *   removeStaleMappings(device: Device, options: { internalClient: string, isStale(description: string): boolean }): Promise<{ externalPort: number, description: string }[]>,
 * }} IgdModule
 * @typedef {{ a: string[], aaaa: string[], srv: { target: string, port: number }[], matches: { a: boolean, aaaa: boolean, srv: boolean } }} DomainCheck
 * @typedef {{
 *   ZONE: string,
 *   SITE: string,
 *   validateName(label: string): string | null,
 *   fullName(label: string): string,
 *   check(label: string, options: { ipv4: string | null, ipv6: string | null, port: number }): Promise<DomainCheck>,
 *   update(label: string, token: string, options: { ipv4: string | null, ipv6: string | null }): Promise<{ ok: true, a: "set" | "kept" | "cleared" }>,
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
