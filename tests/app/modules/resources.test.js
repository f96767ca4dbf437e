"use strict";

// Reading a process's memory from tasklist and ps, and the addresses friends at home use.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const { memoryQuery, parseMemory, imageQuery, parseImage } = mainModule("process-memory.js");
const { lanAddresses } = mainModule("lan-address.js");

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

test("the home network's addresses come first; loopback, link-local and public ones are left out", () => {
  const iface = (address, internal = false, family = "IPv4") => ({ address, internal, family, netmask: "", mac: "", cidr: null });
  const found = lanAddresses({
    lo: [iface("127.0.0.1", true)],
    vpn: [iface("10.8.0.2")],
    eth: [iface("192.168.0.23"), iface("fe80::1", false, "IPv6")],
    docker: [iface("172.17.0.1")],
    wan: [iface("203.0.113.9"), iface("169.254.3.4"), iface("172.32.0.1")],
  });
  assert.deepEqual(found, ["192.168.0.23", "10.8.0.2", "172.17.0.1"]);
});
