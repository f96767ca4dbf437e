"use strict";

// What the app does about the network on its own, run against the Electron stand-in:
// at start it removes mappings an earlier run left behind, a server started with it
// opens the port its user approved, and the programs it starts are found where an
// installer build keeps them, outside the app archive.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir, makeAppDir, runApp } = require("./lib/run-app");
const { appWithOneServer } = require("./lib/one-server-app");

/** A settings file with one server that is not running. @param {string} root @param {Record<string, unknown>} server */
function withServer(root, server) {
  const folder = path.join(root, "Documents", "Wrenbarrow", "old-server");
  fs.mkdirSync(folder, { recursive: true });
  fs.mkdirSync(path.join(root, "userData"), { recursive: true });
  fs.writeFileSync(path.join(root, "userData", "settings.json"), JSON.stringify({ servers: [{ id: "srv-old", name: "옛 서버", folder, gameVersion: "1.20.1", ...server }] }));
}

test("at start the router's table is swept of the tags of this user's servers that are not running", async () => {
  const { root, app } = makeAppDir();
  withServer(root, {});
  const descriptions = ["Wrenbarrow srv-old", "Wrenbarrow 3f2a9c-deleted", "Other Game Host", "Wrenbarrow", "wrenbarrow srv-old"];
  const r = await runApp({ scenario: "stale-sweep", marker: null, root, app, env: { WB_DESCRIPTIONS: JSON.stringify(descriptions) } });
  assert.ok(r.events.some((e) => e.type === "driver-done"), r.stderr);
  assert.deepEqual(r.events.filter((e) => e.type === "stale-sweep"), [{
    type: "stale-sweep",
    internalClient: "192.0.2.10",
    judged: {
      "Wrenbarrow srv-old": true,
      // Another Windows user's server on this PC, or one taken off the list: not ours to judge.
      "Wrenbarrow 3f2a9c-deleted": false,
      "Other Game Host": false,
      Wrenbarrow: false,
      "wrenbarrow srv-old": false,
    },
  }]);
});

test("packed into app.asar, the app starts firewall.exe and upnp-helper.js from app.asar.unpacked, and the script host by its full path", async () => {
  const root = tempDir();
  const shipped = makeAppDir();
  const resources = path.join(root, "resources");
  const app = path.join(resources, "app.asar");
  const unpacked = path.join(resources, "app.asar.unpacked");
  fs.mkdirSync(resources);
  fs.renameSync(shipped.app, app);
  fs.mkdirSync(unpacked);
  const runs = path.join(root, "runs.jsonl");
  const record = `require("fs").appendFileSync(${JSON.stringify(runs)}, JSON.stringify([process.argv[1], ...process.argv.slice(2)]) + "\\n");`;
  fs.writeFileSync(path.join(unpacked, "firewall.exe"), `#!${process.execPath}\n${record}\n`, { mode: 0o755 });
  fs.writeFileSync(path.join(unpacked, "upnp-helper.js"), "// the script host's stand-in does not read it\n");
  // Without our own view of the router the sweep asks the system's UPnP object through the helper.
  const system32 = path.join(root, "Windows", "System32");
  fs.mkdirSync(system32, { recursive: true });
  fs.writeFileSync(path.join(system32, "cscript.exe"), [
    `#!${process.execPath}`,
    record,
    `const mode = process.argv[6];`,
    `process.stdout.write(Buffer.from(mode === "probe" ? "OURS 203.0.113.9\\r\\n" : "REMOVED\\r\\n", "utf16le"));`,
  ].join("\n"), { mode: 0o755 });
  withServer(root, { firewall: true });
  const java = path.join(root, "Local", "Wrenbarrow", "java", "17", "bin", "java.exe");
  fs.mkdirSync(path.dirname(java), { recursive: true });
  fs.writeFileSync(java, "");

  const r = await runApp({
    scenario: "actions",
    marker: null,
    root,
    app,
    env: { SystemRoot: path.join(root, "Windows"), WB_ACTIONS: JSON.stringify([["closePort", { id: "srv-old" }]]), WB_SETTLE_MS: "1500" },
  });
  assert.ok(r.events.some((e) => e.type === "driver-done"), r.stderr);
  assert.deepEqual(r.events.filter((e) => e.type === "action-error"), []);
  // The sweep and the closing run side by side; each keeps its own order.
  const seen = fs.readFileSync(runs, "utf8").trim().split("\n").map((l) => JSON.parse(l));
  const helper = path.join(unpacked, "upnp-helper.js");
  const script = (mode) => [path.join(system32, "cscript.exe"), "//Nologo", "//U", "//E:JScript", helper, mode, "25565", "Wrenbarrow srv-old", "192.0.2.10"];
  assert.deepEqual(seen.filter((run) => run[0] !== path.join(unpacked, "firewall.exe")), [script("probe"), script("remove")]);
  assert.deepEqual(seen.filter((run) => run[0] === path.join(unpacked, "firewall.exe")), [[path.join(unpacked, "firewall.exe"), "remove", "25565", java]]);
});

test("a server started with the app opens the port its user approved", async () => {
  const id = "with-the-app";
  const { userData, run } = appWithOneServer(id, "함께 켜는 서버");
  const file = path.join(userData, "settings.json");
  const saved = JSON.parse(fs.readFileSync(file, "utf8"));
  Object.assign(saved.servers[0], { autoStart: true, keepPortOpen: true });
  fs.writeFileSync(file, JSON.stringify(saved));
  const r = await run([["@until", { id, status: "running" }], ["@sleep", 500], ["state"], ["@address-calls"], ["stop", { id }]]);
  const s = r.events.find((e) => e.type === "action-result" && e.name === "state")?.value.servers[0];
  assert.deepEqual([s?.status, s?.portOpen, s?.shareAddress, s?.portError], ["running", true, `203.0.113.7:${s?.port}`, ""], r.stderr);
  assert.ok(r.events.find((e) => e.type === "address-calls").names.includes("mapper.start"));
});
