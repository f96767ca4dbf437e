"use strict";

// Starts a copy of the app's main process under the Electron stand-in in a child
// process and gives back what it showed and wrote.

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawn, execFileSync } = require("node:child_process");

const ROOT = path.join(__dirname, "..", "..", "..");
// The app as it ships: the files of the built payload archive, not their sources.
const PAYLOAD_ARCHIVE = process.env.WB_PAYLOAD_ARCHIVE || path.join(ROOT, "build", "win", "payload", "payload.zip");
/** Every temporary folder of this test process, removed when it ends. */
const madeDirs = new Set();
process.on("exit", () => {
  for (const dir of madeDirs) fs.rmSync(dir, { recursive: true, force: true });
});
// A run without unzip (Windows' own Node) is handed the files already unpacked.
const APP = process.env.WB_SHIPPED_APP || shippedApp();
const PRELOAD = path.join(ROOT, "tests", "fixtures", "preload.js");
const STANDIN = path.join(__dirname, "..", "standin");

function tempDir(prefix = "wb-app-") {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  madeDirs.add(dir);
  return dir;
}

/** Unpacks the built payload archive once per test process. */
function shippedApp() {
  if (!fs.existsSync(PAYLOAD_ARCHIVE)) throw new Error(`the app's tests need the built payload (scripts/build.sh): ${PAYLOAD_ARCHIVE} is missing`);
  const dir = tempDir("wb-shipped-");
  execFileSync("unzip", ["-q", PAYLOAD_ARCHIVE, "-d", dir]);
  return dir;
}

/**
 * An application folder as the updater leaves it: the new files beside the installed preload.
 * @param {{ preload?: boolean, index?: boolean }} [opts]
 */
function makeAppDir(opts = {}) {
  const dir = tempDir();
  const app = path.join(dir, "app");
  fs.mkdirSync(app);
  fs.copyFileSync(path.join(APP, "main.js"), path.join(app, "main.js"));
  fs.copyFileSync(path.join(APP, "package.json"), path.join(app, "package.json"));
  if (opts.index !== false) fs.copyFileSync(path.join(APP, "index.html"), path.join(app, "index.html"));
  if (opts.preload !== false) fs.copyFileSync(PRELOAD, path.join(app, "preload.js"));
  return { root: dir, app };
}

/**
 * An app folder for tests that load main.js into this process: the user's folders
 * are pointed inside it and no start-up marker is inherited.
 */
function makeInProcessAppDir() {
  const dirs = makeAppDir();
  process.env.WB_DOCUMENTS = path.join(dirs.root, "Documents");
  process.env.WB_USER_DATA = path.join(dirs.root, "userData");
  process.env.LOCALAPPDATA = path.join(dirs.root, "Local");
  delete process.env.WRENBARROW_STARTUP_MARKER;
  return dirs;
}

/**
 * @param {{ scenario: string, marker?: string | null, env?: Record<string, string>, args?: string[], appOptions?: object, root?: string, app?: string }} opts
 * @returns {Promise<{ code: number | null, events: any[], marker: Buffer | null, stderr: string, root: string }>}
 */
function runApp(opts) {
  const dirs = opts.app ? { root: /** @type {string} */ (opts.root), app: opts.app } : makeAppDir(opts.appOptions);
  const log = path.join(dirs.root, "events.jsonl");
  fs.rmSync(log, { force: true });
  const env = { ...process.env };
  delete env.WRENBARROW_STARTUP_MARKER;
  Object.assign(env, {
    WB_APP_DIR: dirs.app,
    WB_SCENARIO: opts.scenario,
    WB_STANDIN_LOG: log,
    WB_DOCUMENTS: path.join(dirs.root, "Documents"),
    WB_USER_DATA: path.join(dirs.root, "userData"),
    LOCALAPPDATA: path.join(dirs.root, "Local"),
    ...(opts.marker !== null && opts.marker !== undefined ? { WRENBARROW_STARTUP_MARKER: opts.marker } : {}),
    ...opts.env,
  });
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, ["--require", path.join(STANDIN, "load.js"), path.join(STANDIN, "driver.js"), ...(opts.args || [])], { env, stdio: ["ignore", "pipe", "pipe"] });
    let stderr = "";
    child.stderr.on("data", (c) => (stderr += c));
    child.stdout.resume();
    const timer = setTimeout(() => child.kill("SIGKILL"), 20000);
    child.on("error", reject);
    child.on("close", (code) => {
      clearTimeout(timer);
      let events = [];
      try {
        events = fs.readFileSync(log, "utf8").trim().split("\n").filter(Boolean).map((l) => JSON.parse(l));
      } catch {}
      let marker = null;
      if (opts.marker) {
        try {
          marker = fs.readFileSync(opts.marker);
        } catch {}
      }
      resolve({ code, events, marker, stderr, root: dirs.root });
    });
  });
}

module.exports = { ROOT, APP, PRELOAD, tempDir, makeAppDir, makeInProcessAppDir, runApp };
