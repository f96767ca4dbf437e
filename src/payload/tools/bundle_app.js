"use strict";

// Builds the app's shipped main.js, renderer.js, network.js and igd.js from their modules.
// Usage: node bundle_app.js OUTPUT_DIR
// Not minified: a user's error report must show real names and readable stack traces.
// Paths in the output are relative to the app's source folder, so the bytes do not
// depend on where the tree is checked out.

const path = require("node:path");
const esbuild = require("esbuild");

const APP_SOURCES = path.join(__dirname, "..", "app");

async function main() {
  const out = process.argv[2];
  if (!out) throw new Error("usage: node bundle_app.js OUTPUT_DIR");
  const common = { absWorkingDir: APP_SOURCES, bundle: true, minify: false, charset: /** @type {"utf8"} */ ("utf8"), logLevel: /** @type {"warning"} */ ("warning") };
  await esbuild.build({
    ...common,
    entryPoints: ["main/index.js"],
    outfile: path.resolve(out, "main.js"),
    platform: "node",
    format: "cjs",
    target: "node22",
    // The runtime's own module; the address modules are loaded by file name at run time.
    external: ["electron"],
  });
  // The address modules main.js loads at run time, each a file of its own.
  for (const name of ["network", "igd"]) {
    await esbuild.build({
      ...common,
      entryPoints: [`${name}/index.js`],
      outfile: path.resolve(out, `${name}.js`),
      platform: "node",
      format: "cjs",
      target: "node22",
    });
  }
  await esbuild.build({
    ...common,
    entryPoints: ["window/index.js"],
    outfile: path.resolve(out, "renderer.js"),
    platform: "browser",
    format: "iife",
    target: "chrome142",
    // The chart library is installed beside this tool, not above the app's sources.
    nodePaths: [path.join(__dirname, "node_modules")],
  });
}

main().catch((err) => {
  console.error(err && err.message ? err.message : err);
  process.exit(1);
});
