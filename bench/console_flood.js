"use strict";

// A chatty server's console in the window, in headless Chromium: how fast the console page takes
// 10,000 lines and the longest frame meanwhile, against a plain <pre> that appends the same lines
// as text, in the same run. The lines reach both pages the same way: messages of `batch` lines (what
// the main process gathers in one tick), one message per task, as fast as the page lets them in.
// Run: node bench/console_flood.js
// (after scripts/build.sh; it reads the window's files from the built payload).

const fs = require("node:fs");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const { APP, tempDir } = require("../tests/app/lib/run-app");
const { chromium } = require(path.join(__dirname, "..", "tests", "app", "node_modules", "playwright-core"));

const LINES = 10000;
const TARGET_MS = 1000;
const TARGET_FRAME_MS = 100;
const FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"];

/** The state the window fetches: one running server, selected. */
const STATE = {
  version: "0.27.0", documents: "C:\\Users\\host\\Documents\\Wrenbarrow", backups: "C:\\Users\\host\\Documents\\Wrenbarrow\\backups",
  javaRoot: "C:\\java", javaInstalled: [21], javaFetches: [], notice: "", selectedId: "s1", hostingUrl: "", startAtSignIn: false,
  eulaUrl: "https://example.com/eula", installs: [], versionChanges: [],
  servers: [{
    id: "s1", name: "친구들 서버", folder: "C:\\Users\\host\\Documents\\Wrenbarrow\\s1", folderExists: true, software: "paper", softwareName: "Paper",
    gameVersion: "1.21.1", build: "130", memoryMb: 4096, javaPath: "", crashRestart: true, autoStart: false, java: "C:\\java\\21\\bin\\java.exe",
    javaError: "", javaMissing: null, port: 25565, eulaAccepted: true, status: "running", busy: "", backingUp: false, startedAt: Date.now(),
    lastError: "", portOpen: false, firewallRule: false, shareAddress: "",
  }],
};

/** Lines like a busy modded server writes: chat, warnings, now and then an error. */
function consoleLines() {
  const out = [];
  for (let i = 0; i < LINES; i++) {
    const kind = i % 50 === 0 ? "ERROR" : i % 7 === 0 ? "WARN" : "INFO";
    out.push(`[12:${String(Math.floor(i / 600) % 60).padStart(2, "0")}:${String(i % 60).padStart(2, "0")} ${kind}]: [Server thread] 청크 ${i} 저장, entity minecraft:zombie at (${i % 997}, 64, ${-i % 991}) moved too quickly!`);
  }
  return out;
}

/** Sends the lines in messages and resolves with the time to the first frame that shows the last one, and the frame times. */
function flood({ lines, batch }) {
  const w = /** @type {any} */ (window);
  return new Promise((resolve) => {
    const frames = [];
    let last = performance.now();
    let running = true;
    const tick = (/** @type {number} */ t) => {
      frames.push(t - last);
      last = t;
      if (running) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    const channel = new MessageChannel();
    let at = 0;
    const started = performance.now();
    channel.port1.onmessage = () => {
      w.__deliver(lines.slice(at, at + batch).join("\n"));
      at += batch;
      if (at < lines.length) channel.port2.postMessage(0);
      else waitShown();
    };
    const lastLine = lines[lines.length - 1];
    const waitShown = () => {
      if (w.__shows(lastLine)) {
        // The frame after the one that drew it has been painted.
        requestAnimationFrame(() => {
          running = false;
          resolve({ ms: performance.now() - started, frames: frames.slice(1) });
        });
      } else requestAnimationFrame(waitShown);
    };
    channel.port2.postMessage(0);
  });
}

/** @param {number[]} frames */
function frameSummary(frames) {
  const sorted = [...frames].sort((a, b) => a - b);
  return { max: sorted[sorted.length - 1] ?? 0, p95: sorted[Math.floor(sorted.length * 0.95)] ?? 0, count: frames.length };
}

async function consolePage(context, dir) {
  const page = await context.newPage();
  await page.addInitScript((state) => {
    const w = /** @type {any} */ (window);
    const listeners = [];
    w.wrenbarrow = {
      call: async (action) => (action === "state" ? state : action === "consoleLog" ? [] : action === "startupReady" ? true : null),
      onLog: (/** @type {any} */ l) => listeners.push(l),
    };
    w.__deliver = (/** @type {string} */ text) => listeners.forEach((l) => l(text));
    w.__shows = (/** @type {string} */ line) => (document.getElementById("console-log")?.lastElementChild?.textContent ?? "").endsWith(line + "\n");
  }, STATE);
  await page.goto(pathToFileURL(path.join(dir, "index.html")).href);
  await page.bringToFront();
  await page.locator('#nav button[data-page="console"]').click();
  await page.locator("#console-log .placeholder").waitFor();
  return page;
}

async function referencePage(context, dir) {
  const file = path.join(dir, "reference.html");
  fs.writeFileSync(file, '<!doctype html><meta charset="utf-8"><pre id="log" style="height:500px;overflow:auto;font:12px monospace"></pre>');
  const page = await context.newPage();
  await page.addInitScript(() => {
    const w = /** @type {any} */ (window);
    w.__deliver = (/** @type {string} */ text) => {
      const pre = /** @type {HTMLElement} */ (document.getElementById("log"));
      for (const line of text.split("\n")) pre.append(line + "\n");
      pre.scrollTop = pre.scrollHeight;
    };
    w.__shows = (/** @type {string} */ line) => (document.getElementById("log")?.lastChild?.textContent ?? "") === line + "\n";
  });
  await page.goto(pathToFileURL(file).href);
  await page.bringToFront();
  return page;
}

async function main() {
  const dir = tempDir("wb-flood-");
  for (const f of ["index.html", "renderer.js", "logo.webp"]) if (fs.existsSync(path.join(APP, f))) fs.copyFileSync(path.join(APP, f), path.join(dir, f));
  const context = await chromium.launchPersistentContext(tempDir("wb-flood-chromium-"), { executablePath: "/usr/bin/chromium", headless: true, args: FLAGS, viewport: { width: 1280, height: 800 } });
  const lines = consoleLines();
  console.log(`${LINES} console lines, headless Chromium, 1280x800`);
  let met = true;
  for (const batch of [100, 500]) {
    // One page at a time, in front: Chromium draws a page behind another at a frame a second.
    const ours = await consolePage(context, dir);
    const a = await ours.evaluate(flood, { lines, batch });
    const reference = await referencePage(context, dir);
    const b = await reference.evaluate(flood, { lines, batch });
    const fa = frameSummary(a.frames);
    const fb = frameSummary(b.frames);
    const shown = await ours.evaluate(() => (document.getElementById("console-log")?.textContent ?? "").split("\n").length - 1);
    console.log(`messages of ${batch} line(s):`);
    console.log(`  console page: ${a.ms.toFixed(0)} ms, ${Math.round(LINES / (a.ms / 1000))} lines/s, frames ${fa.count}, longest ${fa.max.toFixed(1)} ms, p95 ${fa.p95.toFixed(1)} ms, ${shown} lines kept`);
    console.log(`  plain <pre>:  ${b.ms.toFixed(0)} ms, ${Math.round(LINES / (b.ms / 1000))} lines/s, frames ${fb.count}, longest ${fb.max.toFixed(1)} ms, p95 ${fb.p95.toFixed(1)} ms`);
    console.log(`  time ratio console/pre: ${(a.ms / b.ms).toFixed(2)}; target ${TARGET_MS} ms and no frame over ${TARGET_FRAME_MS} ms: ${a.ms < TARGET_MS && fa.max <= TARGET_FRAME_MS ? "met" : "missed"}`);
    met &&= a.ms < TARGET_MS && fa.max <= TARGET_FRAME_MS;
    await ours.close();
    await reference.close();
  }
  await context.close();
  process.exitCode = met ? 0 : 1;
}

main().catch((err) => {
  console.error(err);
  process.exit(2);
});
