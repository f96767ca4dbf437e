"use strict";

// Each bundle's modules import one way: a circle leaves an import undefined at load (the window's
// frame reaching back into a page, a server module reaching back into the app's life cycle), and
// a module can only be moved without surprises when what it stands on does not stand on it.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");

const SOURCES = path.join(__dirname, "..", "..", "src", "payload", "app");
const ES_IMPORT = /^(?:import|export)\b[^;]*?from\s+"(\.[^"]+)"|^import\s+"(\.[^"]+)"/gm;
const REQUIRE = /\brequire\(["'](\.[^"']+)["']\)/g;

/** @param {string} target */
function moduleFile(target) {
  if (target.endsWith(".js")) return target;
  return fs.existsSync(`${target}.js`) ? `${target}.js` : path.join(target, "index.js");
}

/** @param {string} entry @param {RegExp} pattern @returns {Map<string, string[]>} each module of the bundle with the modules it imports */
function importGraph(entry, pattern) {
  const graph = new Map();
  const pending = [entry];
  while (pending.length) {
    const file = /** @type {string} */ (pending.pop());
    if (graph.has(file)) continue;
    const text = fs.readFileSync(file, "utf8");
    const targets = [...text.matchAll(pattern)].map((m) => moduleFile(path.resolve(path.dirname(file), m[1] || m[2])));
    graph.set(file, targets);
    pending.push(...targets);
  }
  return graph;
}

/** @param {Map<string, string[]>} graph @param {string} entry */
function circlesIn(graph, entry) {
  const circles = [];
  const done = new Set();
  /** @param {string} file @param {string[]} trail */
  const visit = (file, trail) => {
    const at = trail.indexOf(file);
    if (at >= 0) return void circles.push(trail.slice(at).concat(file).map((f) => path.relative(SOURCES, f)).join(" → "));
    if (done.has(file)) return;
    for (const next of graph.get(file) || []) visit(next, trail.concat(file));
    done.add(file);
  };
  visit(entry, []);
  return circles;
}

const BUNDLES = [
  { entry: "window/index.js", pattern: ES_IMPORT, least: 10 },
  { entry: "main/index.js", pattern: REQUIRE, least: 100 },
  { entry: "network/index.js", pattern: REQUIRE, least: 10 },
  { entry: "igd/index.js", pattern: REQUIRE, least: 8 },
];

test("no module of a bundle imports itself back through others", async (t) => {
  for (const { entry, pattern, least } of BUNDLES) {
    await t.test(entry, () => {
      const graph = importGraph(path.join(SOURCES, entry), pattern);
      assert.ok(graph.size > least, "the walk found the bundle's modules");
      assert.deepEqual(circlesIn(graph, path.join(SOURCES, entry)), []);
    });
  }
});

test("below the app's life cycle, no module of the main process imports it, and the platform imports nothing above it", () => {
  const graph = importGraph(path.join(SOURCES, "main", "index.js"), REQUIRE);
  const folderOf = (/** @type {string} */ f) => path.relative(path.join(SOURCES, "main"), f).split(path.sep)[0];
  const wrong = [];
  for (const [file, targets] of graph) {
    for (const target of targets) {
      const from = folderOf(file);
      const to = folderOf(target);
      if (from !== "app" && from !== "index.js" && to === "app") wrong.push(`${path.relative(SOURCES, file)} → ${path.relative(SOURCES, target)}`);
      // The helpers both bundles share sit below the platform.
      if (from === "platform" && to !== "platform" && to !== "..") wrong.push(`${path.relative(SOURCES, file)} → ${path.relative(SOURCES, target)}`);
    }
  }
  assert.deepEqual(wrong, []);
});
