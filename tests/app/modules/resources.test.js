"use strict";

// Reading a process's memory from tasklist and ps, and the addresses friends at home use.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const { memoryQuery, parseMemory, imageQuery, parseImage } = mainModule("platform/process-memory.js");
const { lanAddresses } = mainModule("platform/lan-address.js");

test("on Windows tasklist runs by its full path in System32, filtered to the one process", () => {
  assert.deepEqual(memoryQuery("win32", { SystemRoot: "D:\\WINDOWS" }, 4242), { file: "D:\\WINDOWS\\System32\\tasklist.exe", args: ["/FI", "PID eq 4242", "/FO", "CSV", "/NH"] });
  assert.equal(memoryQuery("win32", {}, 1).file, "C:\\Windows\\System32\\tasklist.exe");
  assert.deepEqual(memoryQuery("linux", {}, 77), { file: "/bin/ps", args: ["-o", "rss=", "-p", "77"] });
});

test("memory is read from each system's answer", () => {
  const cases = [
    ["win32", '"java.exe","4242","Console","1","1,234,567 K"\r\n', 1234567 * 1024],
    ["win32", '"java.exe","4242","Console","1","1.234.567 K"\r\n', 1234567 * 1024],
    ["win32", '"java.exe","4242","Console","1","1\xff234\xff567 Ko"\r\n', 1234567 * 1024],
    ["win32", '"java.exe","42","Console","1","9,999 K"\r\n"java.exe","4242","Console","1","512 K"\r\n', 512 * 1024],
    ["win32", "INFO: No tasks are running which match the specified criteria.\r\n", null],
    ["win32", '"java.exe","4243","Console","1","1,000 K"\r\n', null],
    ["linux", "  523412\n", 523412 * 1024],
    ["linux", "", null],
  ];
  for (const [platform, out, bytes] of cases) assert.equal(parseMemory(platform, out, 4242), bytes, JSON.stringify(out));
});

test("a process's program is read from each system's answer, by the same tasklist", () => {
  assert.deepEqual(imageQuery("win32", { SystemRoot: "D:\\WINDOWS" }, 4242), memoryQuery("win32", { SystemRoot: "D:\\WINDOWS" }, 4242));
  assert.deepEqual(imageQuery("linux", {}, 77), { file: "/bin/ps", args: ["-o", "comm=", "-p", "77"] });
  const cases = [
    ["win32", '"javaw.exe","4242","Console","1","1,234,567 K"\r\n', "javaw.exe"],
    ["win32", '"java.exe","42","Console","1","9,999 K"\r\n"notepad.exe","4242","Console","1","512 K"\r\n', "notepad.exe"],
    ["win32", "INFO: No tasks are running which match the specified criteria.\r\n", null],
    ["win32", '"java.exe","42424","Console","1","1,000 K"\r\n', null],
    ["linux", "java\n", "java"],
    ["linux", "", null],
  ];
  for (const [platform, out, image] of cases) assert.equal(parseImage(platform, out, 4242), image, JSON.stringify(out));
});

test("friends are given addresses of real adapters, the default route's first", async (t) => {
  const iface = (address, internal = false, family = "IPv4") => ({ address, internal, family, netmask: "", mac: "", cidr: null });
  const cases = [
    {
      name: "the home network's addresses come first; loopback, link-local and public ones are left out",
      interfaces: {
        lo: [iface("127.0.0.1", true)],
        vpn: [iface("10.8.0.2")],
        eth: [iface("192.168.0.23"), iface("fe80::1", false, "IPv6")],
        wan: [iface("203.0.113.9"), iface("169.254.3.4"), iface("172.32.0.1"), iface("172.20.0.5")],
      },
      routed: null,
      expect: ["192.168.0.23", "10.8.0.2", "172.20.0.5"],
    },
    {
      name: "virtual machines' and containers' adapters are left out",
      interfaces: {
        "VirtualBox Host-Only Network": [iface("192.168.56.1")],
        "VMware Network Adapter VMnet8": [iface("192.168.197.1")],
        "vEthernet (WSL)": [iface("172.29.160.1")],
        "vEthernet (Default Switch)": [iface("172.18.80.1")],
        "Hyper-V Virtual Ethernet Adapter": [iface("192.168.100.1")],
        "DockerNAT": [iface("10.0.75.1")],
        "Wi-Fi": [iface("10.0.0.12")],
      },
      routed: "10.0.0.12",
      expect: ["10.0.0.12"],
    },
    {
      name: "the default route's adapter comes before a 192.168 one",
      interfaces: { "이더넷 2": [iface("192.168.0.40")], "이더넷": [iface("10.1.2.3"), iface("10.1.2.4")] },
      routed: "10.1.2.3",
      expect: ["10.1.2.3", "10.1.2.4", "192.168.0.40"],
    },
    {
      name: "a default route through a public address leaves the home order",
      interfaces: { eth: [iface("172.16.4.4")], wifi: [iface("192.168.1.9")], wan: [iface("203.0.113.9")] },
      routed: "203.0.113.9",
      expect: ["192.168.1.9", "172.16.4.4"],
    },
  ];
  for (const c of cases) await t.test(c.name, () => assert.deepEqual(lanAddresses(c.interfaces, c.routed), c.expect));
});
