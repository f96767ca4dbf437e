"use strict";

// The window's modules import one way: the frame and the refresh never reach back into a page,
// so a page can be added or moved without a circle that leaves an import undefined at load.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");

const SOURCES = path.join(__dirname, "..", "..", "src", "payload", "app");

/** @returns {Map<string, string[]>} each module of the window's bundle with the modules it imports */
function importGraph() {
  const graph = new Map();
  const pending = [path.join(SOURCES, "window", "index.js")];
  while (pending.length) {
    const file = /** @type {string} */ (pending.pop());
    if (graph.has(file)) continue;
    const text = fs.readFileSync(file, "utf8");
    const targets = [...text.matchAll(/^(?:import|export)\b[^;]*?from\s+"(\.[^"]+)"|^import\s+"(\.[^"]+)"/gm)].map((m) => path.resolve(path.dirname(file), m[1] || m[2]));
    graph.set(file, targets);
    pending.push(...targets);
  }
  return graph;
}

test("no module of the window imports itself back through others", () => {
  const graph = importGraph();
  assert.ok(graph.size > 10, "the walk found the page modules");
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
  visit(path.join(SOURCES, "window", "index.js"), []);
  assert.deepEqual(circles, []);
});
