"use strict";

// A server's port state has one owner: an opening is a session, and what a mapping of an ended
// session reports afterwards (a late start, a renewal's new address, a loss) changes nothing.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const ports = mainModule("network/port-state.js");

/** A mapping as the owner sees it: only its identity matters here. */
const mapping = () => /** @type {any} */ ({ stop: async () => {}, on() {} });
const lostRow = { name: "PCP / NAT-PMP", ok: false, message: "갱신 실패" };
const CHECK = { a: ["203.0.113.7"], aaaa: [], srv: [], matches: { a: true, aaaa: false, srv: false } };

test("what an ended opening reports is ignored; the current one's is shown", async (t) => {
  const cases = [
    {
      name: "a mapping made after the opening ended is refused, to be removed by its maker",
      act: (/** @type {string} */ id, /** @type {number} */ old) => ports.holdMapping(id, old, mapping(), "ipv4"),
      result: false,
    },
    {
      name: "a new address from the old opening's renewal",
      act: (/** @type {string} */ id, /** @type {number} */ old) => ports.addressChanged(id, old, { externalAddress: "198.51.100.9", externalPort: 25565, addressNote: "" }),
      result: false,
    },
    {
      name: "a loss of the old opening's mapping",
      act: (/** @type {string} */ id, /** @type {number} */ old) => ports.mappingLost(id, old, mapping(), lostRow),
      result: false,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const id = `stale-${c.name}`;
      const { session: old } = ports.beginOpening(id);
      const { session } = ports.beginOpening(id);
      ports.showFound(id, session, { open: true, method: "PCP", externalAddress: "203.0.113.7", externalPort: 25565 });
      const before = ports.portView(id);
      assert.equal(c.act(id, old), c.result);
      assert.deepEqual(ports.portView(id), before);
    });
  }
});

test("ending an opening hands back every mapping it held and forgets what it showed, but the firewall's note", () => {
  const id = "ending";
  const { session } = ports.beginOpening(id);
  const port = mapping();
  const pinhole = mapping();
  assert.equal(ports.holdMapping(id, session, port, "ipv4"), true);
  assert.equal(ports.holdMapping(id, session, pinhole, "ipv6"), true);
  ports.showFound(id, session, { open: true, method: "PCP", externalAddress: "203.0.113.7", externalPort: 25565, ipv6Open: true });
  ports.showDomain(id, { check: CHECK });
  ports.showFirewall(id, "허용 규칙이 있습니다.");
  ports.noteMethod(id, session, { name: "PCP / NAT-PMP", ok: true, message: "PCP" });

  assert.deepEqual(ports.endOpening(id), [port, pinhole]);
  const v = ports.portView(id);
  assert.deepEqual([v.open, v.ipv6Open, v.externalAddress, v.methods, v.domainCheck, v.firewall], [false, false, null, [], null, "허용 규칙이 있습니다."]);
  assert.deepEqual(ports.endOpening(id), [], "nothing is handed back twice");
  assert.equal(ports.isCurrent(id, session), false);
  assert.deepEqual(ports.endOpening("never-opened"), []);
});

test("a new address of the router drops the name's check, which was of the old one", () => {
  const id = "moved";
  const { session } = ports.beginOpening(id);
  ports.showFound(id, session, { open: true, method: "PCP", externalAddress: "203.0.113.7", externalPort: 25565 });
  ports.showDomain(id, { check: CHECK });
  assert.equal(ports.addressChanged(id, session, { externalAddress: "198.51.100.9", externalPort: 40001, addressNote: "" }), true);
  const v = ports.portView(id);
  assert.deepEqual([v.externalAddress, v.externalPort, v.domainCheck], ["198.51.100.9", 40001, null]);
});

test("a lost mapping closes what it carried", async (t) => {
  const cases = [
    { name: "the IPv4 mapping: the port is closed, IPv6 stays", lose: "ipv4", method: "PCP", open: false, ipv6Open: true },
    { name: "the pinhole beside an IPv4 mapping: IPv6 closes, the port stays open", lose: "ipv6", method: "PCP", open: true, ipv6Open: false },
    { name: "the pinhole that was the only way in", lose: "ipv6", method: "IPv6 직접 연결", open: false, ipv6Open: false },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const id = `lost-${c.name}`;
      const { session } = ports.beginOpening(id);
      const held = { ipv4: mapping(), ipv6: mapping() };
      ports.holdMapping(id, session, held.ipv4, "ipv4");
      ports.holdMapping(id, session, held.ipv6, "ipv6");
      ports.showFound(id, session, { open: true, method: c.method, ipv6Open: true });
      assert.equal(ports.mappingLost(id, session, held[/** @type {"ipv4" | "ipv6"} */ (c.lose)], lostRow), true);
      const v = ports.portView(id);
      assert.deepEqual([v.open, v.ipv6Open, v.methods.at(-1)], [c.open, c.ipv6Open, lostRow]);
    });
  }
});

test("the view handed out is a copy: changing it changes nothing", () => {
  const id = "copy";
  const { session } = ports.beginOpening(id);
  ports.noteMethod(id, session, { name: "PCP / NAT-PMP", ok: true, message: "PCP" });
  const v = ports.portView(id);
  v.open = true;
  v.methods[0].ok = false;
  v.methods.push({ name: "x", ok: true, message: "" });
  assert.deepEqual([ports.portView(id).open, ports.portView(id).methods], [false, [{ name: "PCP / NAT-PMP", ok: true, message: "PCP" }]]);
});
