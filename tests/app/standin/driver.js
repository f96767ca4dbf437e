"use strict";

// Runs a copy of the app's main.js under the Electron stand-in and plays one
// scenario against it (run with --require ./load.js). The page side goes through
// the preload exactly as the window script would use it.

const fs = require("node:fs");
const path = require("node:path");
const { __control: control } = require("electron");

const appDir = /** @type {string} */ (process.env.WB_APP_DIR);
const scenario = process.env.WB_SCENARIO || "normal";

const delay = (ms) => new Promise((r) => setTimeout(r, ms));

function failure() {
  const e = new Error(process.env.WB_MESSAGE || "boom");
  if (process.env.WB_STACK_FILE) e.stack = fs.readFileSync(process.env.WB_STACK_FILE, "utf8");
  return e;
}

const before = {
  "window-fails": () => (control.failNext.BrowserWindow = failure()),
  "tray-fails": () => (control.failNext.Tray = failure()),
  "throw-early": () =>
    setImmediate(() => {
      throw failure();
    }),
};
// The router's table as the start-up sweep sees it: which descriptions it would remove.
before["stale-sweep"] = () => {
  const fakes = require("../fakes/control");
  fakes.igd.discover = async () => ({ gateway: "192.0.2.1", location: "", controlURL: "" });
  fakes.igd.removeStaleMappings = async (device, options) => {
    const judged = Object.fromEntries(JSON.parse(process.env.WB_DESCRIPTIONS || "[]").map((d) => [d, options.isStale(d)]));
    control.record("stale-sweep", { internalClient: options.internalClient, judged });
    return [];
  };
};
if (before[scenario]) before[scenario]();

const main = require(path.join(appDir, "main.js"));
// Waits that a test shortens, as one that loads the main process in place sets them.
if (process.env.WB_LIMITS) Object.assign(main.limits, JSON.parse(process.env.WB_LIMITS));

async function page() {
  await control.whenLoaded();
  const wc = control.windows[0].webContents;
  const world = control.worlds.get(wc);
  return { wc, bridge: world && world.wrenbarrow };
}

/** What the window script does once its first state fetch has filled the page. */
async function pageReady() {
  const p = await page();
  await p.bridge.call("state");
  await p.bridge.call("startupReady");
  return p;
}

const scenarios = {
  normal: pageReady,
  idle: () => delay(50),
  "load-only": page,
  "throw-early": () => delay(50),
  "window-fails": () => delay(50),
  "tray-fails": () => delay(50),
  throw: async () => {
    await pageReady();
    setImmediate(() => {
      throw failure();
    });
    await delay(20);
  },
  "throw-text": async () => {
    await pageReady();
    setImmediate(() => {
      throw process.env.WB_MESSAGE;
    });
    await delay(20);
  },
  reject: async () => {
    await pageReady();
    Promise.reject(failure());
    await delay(20);
  },
  "reject-text": async () => {
    await pageReady();
    Promise.reject(process.env.WB_MESSAGE);
    await delay(20);
  },
  "render-gone": async () => {
    const { wc } = await pageReady();
    wc.crashed = true;
    wc.emit("render-process-gone", {}, { reason: "crashed", exitCode: 139 });
  },
  "fail-load": async () => {
    const { wc } = await pageReady();
    const [code, main] = (process.env.WB_FAIL || "-105,1").split(",").map(Number);
    wc.emit("did-fail-load", {}, code, "ERR_NAME_NOT_RESOLVED", "file:///index.html", main === 1, 1, 1);
  },
  "error-then-ready": async () => {
    const { wc } = await page();
    wc.emit("did-fail-load", {}, -105, "ERR_NAME_NOT_RESOLVED", "file:///index.html", true, 1, 1);
    control.windows[0].reload();
    await delay(20);
    const world = control.worlds.get(wc);
    await world.wrenbarrow.call("state");
    await world.wrenbarrow.call("startupReady");
  },
  "close-and-quit": async () => {
    await pageReady();
    const win = control.windows[0];
    control.record("close-result", { closed: win.close(), visible: win.isVisible() });
    const { app } = require("electron");
    app.quit();
    await delay(50);
  },
  links: async () => {
    const { wc } = await pageReady();
    for (const url of ["https://aka.ms/MinecraftEULA", "http://example.com/", "file:///etc/passwd", "javascript:alert(1)"]) {
      control.record("window-open", { url, result: wc.windowOpenHandler({ url, frameName: "", features: "", disposition: "new-window", referrer: {}, postBody: null }) });
    }
    for (const url of ["https://panel.example/", "http://panel.example/", "file:///C:/Windows/"]) {
      let prevented = false;
      wc.emit("will-navigate", { url, preventDefault: () => (prevented = true) }, url);
      control.record("navigate", { url, prevented });
    }
    await delay(20);
  },
  actions: async () => {
    const { bridge } = await pageReady();
    const steps = JSON.parse(process.env.WB_ACTIONS || "[]");
    for (const [name, value] of steps) {
      if (name === "@later") {
        // An action the user starts and does not wait for.
        const [later, laterValue] = value;
        bridge.call(later, laterValue).then(
          (v) => control.record("action-result", { name: later, value: v }),
          (err) => control.record("action-error", { name: later, message: err.message }),
        );
        continue;
      }
      if (name === "@tray") {
        // A label, or the labels down to an item of a submenu.
        let item = { submenu: control.trays[0].menu.items };
        for (const label of [].concat(value)) item = item.submenu.find((/** @type {any} */ i) => i.label === label);
        item.click();
        continue;
      }
      if (name === "@close") {
        // The window's close button.
        control.windows[0].close();
        continue;
      }
      if (name === "@session-end") {
        const event = { reasons: ["shutdown"], preventDefault: () => control.record("session-end-held") };
        control.windows[0].emit("query-session-end", event);
        continue;
      }
      if (name === "@session-ends") {
        // Windows ends the session now, without asking.
        control.windows[0].emit("session-end", {});
        continue;
      }
      if (name === "@address-calls") {
        // What the app asked of the (fake) address modules so far.
        control.record("address-calls", { names: require("../fakes/control").calls.map((/** @type {any} */ c) => c.name) });
        continue;
      }
      if (name === "@answer") {
        // The buttons the next message boxes are answered with.
        control.messageBoxAnswers.push(...value);
        continue;
      }
      if (name === "@sleep") {
        await delay(value);
        continue;
      }
      if (name === "@event") {
        // Waits for the app to do something of its own, such as finishing its quit.
        await new Promise((resolve) => (control.events.some((e) => e.type === value) ? resolve(undefined) : control.emitter.once(value, resolve)));
        continue;
      }
      if (name === "@until") {
        // Waits until a server has the given status, as a user watching the list would.
        for (let end = Date.now() + 15000; Date.now() < end; await delay(50)) {
          const s = (await bridge.call("state")).servers.find((x) => x.id === value.id);
          if (s && s.status === value.status) break;
        }
        continue;
      }
      try {
        control.record("action-result", { name, value: await bridge.call(name, value) });
      } catch (err) {
        control.record("action-error", { name, message: err.message });
      }
    }
    // Work the app started on its own (at start, say) gets time to end.
    await delay(Number(process.env.WB_SETTLE_MS || 0));
  },
  "stale-sweep": async () => {
    await pageReady();
    await delay(100);
  },
  lockdown: async () => {
    const { wc } = await pageReady();
    const { session, WebFrameMain } = { session: control.session, WebFrameMain: require("electron").WebFrameMain };
    const { BrowserWindow } = require("electron");
    const other = new BrowserWindow({});
    const ourPage = wc.mainFrame.url;
    const main = { isMainFrame: true, requestingUrl: ourPage };
    const permissions = [
      ["copy from our page", wc, "clipboard-sanitized-write", main],
      ["clipboard read", wc, "clipboard-read", main],
      ["camera", wc, "media", { ...main, mediaTypes: ["video"] }],
      ["copy from a frame inside our page", wc, "clipboard-sanitized-write", { isMainFrame: false, requestingUrl: ourPage }],
      ["copy from another page", wc, "clipboard-sanitized-write", { isMainFrame: true, requestingUrl: "https://example.com/" }],
      ["copy from another window", other.webContents, "clipboard-sanitized-write", main],
      ["copy checked without a window", null, "clipboard-sanitized-write", main],
    ];
    for (const [what, contents, permission, details] of permissions) {
      const request = contents ? await new Promise((resolve) => session.permissionRequestHandler(contents, permission, resolve, details)) : null;
      control.record("permission", { what, request, check: session.permissionCheckHandler(contents, permission, "file:///", details) });
    }
    const callers = [
      ["our page's main frame", wc, () => wc.mainFrame],
      ["a frame inside our page", wc, () => new WebFrameMain({ url: ourPage, processId: wc.frame.processId, routingId: 2 }, wc.mainFrame)],
      ["another frame of our process", wc, () => new WebFrameMain({ url: ourPage, processId: wc.frame.processId, routingId: 2 }, null)],
      ["our main frame showing another page", wc, () => Object.assign(wc.mainFrame, { url: "https://example.com/" })],
      ["another window", other.webContents, () => other.webContents.mainFrame],
    ];
    for (const [caller, sender, frame] of callers) {
      try {
        await control.invokeFromFrame(sender, frame(), "action", "startupReady");
        control.record("caller", { caller, accepted: true });
      } catch (err) {
        control.record("caller", { caller, accepted: false, message: err.message });
      }
      wc.frame.url = ourPage;
    }
    const menuFor = (params) => wc.emit("context-menu", {}, { isEditable: false, selectionText: "", ...params });
    const flags = { canCut: true, canCopy: true, canPaste: true, canSelectAll: true };
    menuFor({ isEditable: true, editFlags: { ...flags, canCut: false, canCopy: false } });
    menuFor({ selectionText: "203.0.113.7:25565", editFlags: flags });
    menuFor({ editFlags: flags });
    control.record("menus-done");
  },
};

(async () => {
  await scenarios[scenario]();
  await delay(30);
  control.record("driver-done", { exports: Object.keys(main || {}) });
  process.exit(0);
})();
