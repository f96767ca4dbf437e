"use strict";

// The window in Debian's headless Chromium. The page's bridge is wired to the app's
// real main process (under the Electron stand-in), so every page shows and changes
// real state; the state fetch can be made to fail on purpose.

const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { pathToFileURL } = require("node:url");
const { makeInProcessAppDir, tempDir, ROOT: REPO, APP } = require("./run-app");
const { installFakeJava } = require("./java");
const { startPublishers } = require("./publishers");

const OUT = path.join(REPO, "tests", "out", "app");
const PREFIX = "Error invoking remote method 'action': Error: ";
const CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];

/** The window's files as the app folder holds them, with a logo for the side bar. */
function windowFiles() {
  const dir = path.join(tempDir("wb-window-"), "app");
  fs.mkdirSync(dir);
  for (const f of ["index.html", "renderer.js"]) fs.copyFileSync(path.join(APP, f), path.join(dir, f));
  const logo = path.join(APP, "logo.webp");
  if (fs.existsSync(logo)) fs.copyFileSync(logo, path.join(dir, "logo.webp"));
  else {
    // The logo is built from its vector source by the packaging; render it here when the tools are present.
    try {
      const png = path.join(dir, "logo.png");
      execFileSync("rsvg-convert", ["-w", "64", "-h", "64", "-o", png, path.join(REPO, "src", "payload", "logo.svg")]);
      execFileSync("cwebp", ["-quiet", "-lossless", png, "-o", path.join(dir, "logo.webp")]);
    } catch {}
  }
  return dir;
}

/** Loads the app's main process into this test process and starts a browser for its window. */
async function launchWindow() {
  const dirs = makeInProcessAppDir();
  const { usePublisherFixture, routeHttps } = require("../standin/load");
  const { __control: control } = require("electron");
  const { chromium } = require("playwright-core");
  const { addLoaderPublishers } = require("./loader-publishers");
  const { addModrinth } = require("./modrinth");

  /** @type {any[]} */
  const calls = [];
  /** history: what the main process's measurements give the window, where a test sets it */
  const hooks = { failState: 0, history: /** @type {any} */ (null) };
  /** @type {Set<import("playwright-core").Page>} */
  const pages = new Set();
  const call = (/** @type {string} */ name, /** @type {any} */ value) => control.invoke(control.windows[0].webContents, "action", name, value);

  const java = installFakeJava(dirs.root);
  const publishers = await startPublishers({ jars: { "1.20.1": fs.readFileSync(java.jar), "1.21.4": fs.readFileSync(java.jar) } });
  addLoaderPublishers(publishers, java.jar);
  const modrinth = addModrinth(publishers);
  let routing = usePublisherFixture(publishers.port, publishers.ca);
  const main = require(path.join(dirs.app, "main.js"));
  main.limits.stopWaitMs = 4000;
  main.limits.stopWarningMs = 200;
  await control.whenLoaded();
  const pageUrl = pathToFileURL(path.join(windowFiles(), "index.html")).href;

  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: CHROMIUM_FLAGS });
  /** @type {Map<number, import("playwright-core").BrowserContext>} */
  const contexts = new Map();
  /** A browser context per display scale, each with the bridge the installed preload gives the page. @param {number} scale */
  async function contextAt(scale) {
    const known = contexts.get(scale);
    if (known) return known;
    const context = await bridgedContext(scale);
    contexts.set(scale, context);
    return context;
  }
  /** @param {number} scale */
  async function bridgedContext(scale) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, deviceScaleFactor: scale, locale: "ko-KR", timezoneId: "Asia/Seoul" });
    await context.exposeBinding("__wbInvoke", async (_source, action, value) => {
      calls.push({ action, value, at: Date.now() });
      if (action === "history" && hooks.history) return { ok: true, value: hooks.history };
      if (action === "state" && hooks.failState > 0) {
        hooks.failState--;
        return { ok: false, message: `${PREFIX}앱이 아직 준비되지 않았습니다.` };
      }
      try {
        const answer = await call(action, value);
        if (action === "state") calls.push({ action: "state answered", at: Date.now() });
        return { ok: true, value: answer };
      } catch (err) {
        return { ok: false, message: /** @type {Error} */ (err).message };
      }
    });
    await context.addInitScript(() => {
      /** @type {((text: string) => void)[]} */
      const listeners = [];
      const w = /** @type {any} */ (window);
      w.__violations = [];
      document.addEventListener("securitypolicyviolation", (e) => w.__violations.push({ directive: e.effectiveDirective, blocked: e.blockedURI, sample: e.sample }));
      w.wrenbarrow = Object.freeze({
        call: (/** @type {string} */ action, /** @type {unknown} */ value) =>
          w.__wbInvoke(action, value).then((/** @type {any} */ r) => {
            if (!r.ok) throw new Error(r.message);
            return r.value;
          }),
        onLog: (/** @type {(text: string) => void} */ listener) => listeners.push(listener),
      });
      w.__wbLog = (/** @type {string} */ text) => listeners.forEach((l) => l(text));
    });
    return context;
  }
  control.emitter.on("send", (/** @type {any} */ e) => {
    if (e.channel !== "log") return;
    for (const p of pages) if (!p.isClosed()) p.evaluate((t) => /** @type {any} */ (window).__wbLog(t), e.args[0]).catch(() => {});
  });

  /** @param {import("playwright-core").Page} page @param {string} name */
  async function shot(page, name) {
    fs.mkdirSync(OUT, { recursive: true });
    await page.screenshot({ path: path.join(OUT, `${name}.png`) });
  }

  return {
    dirs,
    main,
    publishers,
    modrinth,
    control,
    calls,
    hooks,
    call,
    /** @param {{ clock?: boolean, scale?: number }} [o] */
    async openPage({ clock = false, scale = 1 } = {}) {
      // A clock rules every page of its context: such a page gets a context of its own.
      const context = clock ? await bridgedContext(scale) : await contextAt(scale);
      const page = await context.newPage();
      if (clock) page.once("close", () => context.close().catch(() => {}));
      pages.add(page);
      page.on("pageerror", (err) => calls.push({ action: "pageerror", message: err.message }));
      if (clock) {
        // Time stands still except when the test moves it.
        await page.clock.install({ time: new Date("2030-01-01T00:00:00Z") });
        await page.clock.pauseAt(new Date("2030-01-01T00:00:01Z"));
      }
      await page.goto(pageUrl);
      return page;
    },
    shot,
    /** The page as it looks at the default size and at the smallest window the app allows. @param {import("playwright-core").Page} page @param {string} name */
    async shots(page, name) {
      await shot(page, name);
      await page.setViewportSize({ width: 980, height: 620 });
      await shot(page, `${name}-980x620`);
      await page.setViewportSize({ width: 1280, height: 800 });
    },
    /** Sends each HTTPS request of the app to the fixture that plays its host, instead of the publishers alone. @param {(host: string) => any} fixtureFor */
    reroute(fixtureFor) {
      routing.restore();
      routing = routeHttps(fixtureFor);
    },
    /** @param {string[]} permissions */
    async grant(permissions) {
      await (await contextAt(1)).grantPermissions(permissions);
    },
    async close() {
      await browser.close();
      for (const s of (await call("state")).servers) if (s.status !== "stopped") await call("stop", { id: s.id });
      routing.restore();
      await publishers.close();
    },
  };
}

module.exports = { launchWindow };
