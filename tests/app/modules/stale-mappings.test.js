"use strict";

// The start-up sweep of mappings an ended run left: only this user's servers' tags, and a server
// whose port is opened while the router is still being asked keeps its mapping.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");
const fakes = require("../fakes/control");

const { removeStaleMappings } = mainModule("network/port-opening.js");
const { runtimeOf, forgetRuntime } = mainModule("servers/runtimes.js");

const delay = (ms) => new Promise((r) => setTimeout(r, ms));
const servers = ["quiet", "opened-meanwhile"].map((id) => ({ id, folder: path.join(tempDir("wb-stale-"), id) }));
/** The user starts a server and opens its port while the sweep waits on the router. */
const startMeanwhile = () => {
  runtimeOf("opened-meanwhile").proc = /** @type {any} */ ({});
};

test.afterEach(() => {
  fakes.reset();
  for (const s of servers) forgetRuntime(s.id);
});

test("through our own view of the router: our tags of servers not running when judged", async () => {
  fakes.igd.discover = async () => {
    startMeanwhile();
    return { gateway: "192.0.2.1", location: "", controlURL: "" };
  };
  /** @type {Record<string, boolean>} */
  let judged = {};
  fakes.igd.removeStaleMappings = async (device, options) => {
    const tags = ["Wrenbarrow quiet", "Wrenbarrow opened-meanwhile", "Wrenbarrow another-users-server", "Other Game Host"];
    judged = Object.fromEntries(tags.map((d) => [d, options.isStale(d)]));
    return [];
  };
  await removeStaleMappings(servers);
  assert.deepEqual(judged, {
    "Wrenbarrow quiet": true,
    "Wrenbarrow opened-meanwhile": false,
    "Wrenbarrow another-users-server": false,
    "Other Game Host": false,
  });
});

// The script host's double is a script run through its #! line, which Windows cannot start.
const scriptDoubles = { skip: process.env.WB_UNDER_WINE === "1" && "the script host's double needs a Unix #! line" };

test("through the system's UPnP object: a port opened while its probe runs is not removed", scriptDoubles, async (t) => {
  const root = tempDir("wb-stale-helper-");
  const runs = path.join(root, "runs.jsonl");
  const probing = path.join(root, "probing");
  const answer = path.join(root, "answer");
  fs.mkdirSync(path.join(root, "System32"));
  // Every probe finds our mapping; the second waits until the test has started its server.
  fs.writeFileSync(path.join(root, "System32", "cscript.exe"), [
    `#!${process.execPath}`,
    `const fs = require("fs");`,
    `const args = process.argv.slice(2);`,
    `fs.appendFileSync(${JSON.stringify(runs)}, JSON.stringify(args.slice(4, 6)) + "\\n");`,
    `if (args[4] === "probe" && args[6] === "Wrenbarrow opened-meanwhile") {`,
    `  fs.writeFileSync(${JSON.stringify(probing)}, "");`,
    `  while (!fs.existsSync(${JSON.stringify(answer)})) Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 20);`,
    `}`,
    `process.stdout.write(Buffer.from(args[4] === "probe" ? "OURS 203.0.113.9\\r\\n" : "REMOVED\\r\\n", "utf16le"));`,
  ].join("\n"), { mode: 0o755 });
  for (const [i, s] of servers.entries()) {
    fs.mkdirSync(s.folder, { recursive: true });
    fs.writeFileSync(path.join(s.folder, "server.properties"), `server-port=${25601 + i}\n`);
  }
  const oldRoot = process.env.SystemRoot;
  process.env.SystemRoot = root;
  t.after(() => {
    if (oldRoot === undefined) delete process.env.SystemRoot;
    else process.env.SystemRoot = oldRoot;
  });
  const sweep = removeStaleMappings(servers);
  for (let i = 0; i < 500 && !fs.existsSync(probing); i++) await delay(20);
  assert.ok(fs.existsSync(probing), "the probe of the server opened meanwhile has started");
  startMeanwhile();
  fs.writeFileSync(answer, "");
  const removed = await sweep;
  assert.deepEqual(removed, [{ externalPort: 25601, description: "Wrenbarrow quiet" }]);
  assert.deepEqual(fs.readFileSync(runs, "utf8").trim().split("\n").map((l) => JSON.parse(l)), [
    ["probe", "25601"],
    ["remove", "25601"],
    ["probe", "25602"],
  ]);
});
