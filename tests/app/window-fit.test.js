"use strict";

// Every page at the window sizes the app allows, filled with real state: nothing runs off to
// the side, inputs show their values, addresses and Korean words stay whole on one line,
// axe-core finds nothing serious, the keyboard reaches every control, and a dialog keeps the focus.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { launchWindow } = require("./lib/window-harness");

const SIZES = [
  { name: "min", width: 980, height: 620, scale: 1 },
  { name: "1280", width: 1280, height: 800, scale: 1 },
  // What a 1366x768 laptop at 150 % leaves of a maximized window, below the app's own minimum.
  { name: "150pct", width: 900, height: 600, scale: 1.5 },
];
/** Each page with what shows once its own data has come. */
const PAGES = [
  ["servers", ".server-card"],
  ["create", "#create-version option >> text=(최신)"],
  ["console", "#console-log span"],
  ["players", "#players-list tr"],
  ["settings", "#prop-motd"],
  ["mods", "#mods-unsupported-text:not(:empty)"],
  ["files", "#files-list tr"],
  ["backups", "#backups-list tr"],
  ["network", "#domain-result dd"],
  ["hosting", "#hosting-url"],
];
const AXE = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

/** @type {Awaited<ReturnType<typeof launchWindow>>} */ let w;
/** @type {import("playwright-core").Page} */ let page;
let firstId = "";

/** Runs in the page: what does not fit, as sentences naming the element. */
function layoutProblems() {
  const problems = [];
  const visible = (/** @type {Element} */ e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== "hidden";
  const name = (/** @type {Element} */ e) => `${e.tagName.toLowerCase()}${e.id ? `#${e.id}` : ""}${typeof e.className === "string" && e.className ? `.${e.className.trim().split(/\s+/).join(".")}` : ""} "${(e.textContent || "").trim().slice(0, 24)}"`;
  const width = document.documentElement.clientWidth;
  for (const e of document.querySelectorAll("body *")) {
    if (!visible(e) || e.closest("[hidden], .sr-only")) continue;
    const r = e.getBoundingClientRect();
    if (r.width > 0 && r.right > width + 0.5) problems.push(`${name(e)} runs past the window's right edge: ${Math.round(r.right)} > ${width}`);
    const style = getComputedStyle(e);
    if (style.overflowX !== "visible" && e.scrollWidth > e.clientWidth + 1 && !(e instanceof HTMLInputElement || e instanceof HTMLTextAreaElement || e instanceof HTMLSelectElement))
      problems.push(`${name(e)} hides or scrolls a part of its content sideways: ${e.scrollWidth} > ${e.clientWidth}`);
  }
  for (const e of document.querySelectorAll('input[type="text"], input[type="number"], input[type="url"]')) {
    const i = /** @type {HTMLInputElement} */ (e);
    if (visible(i) && i.value && i.scrollWidth > i.clientWidth + 1) problems.push(`${name(i)} hides a part of its value "${i.value}"`);
  }
  const canvas = document.createElement("canvas").getContext("2d");
  for (const e of document.querySelectorAll("select")) {
    const s = /** @type {HTMLSelectElement} */ (e);
    const option = s.selectedOptions[0];
    if (!visible(s) || !option || !canvas) continue;
    const style = getComputedStyle(s);
    canvas.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    // The drop-down arrow sits in the right padding.
    const room = s.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    if (canvas.measureText(option.text).width > room + 1) problems.push(`${name(s)} cuts its choice "${option.text}"`);
  }
  // A number address, a host name or one Korean word broken over two lines.
  const WHOLE = /\d{1,3}(?:\.\d{1,3}){3}(?::\d+)?|\[?[0-9a-f]{1,4}(?::[0-9a-f]{0,4}){2,7}\]?(?::\d+)?|[a-z0-9-]+(?:\.[a-z0-9-]+)*\.(?:org|example|net|com)(?::\d+)?|[가-힣]+/gi;
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!parent || !visible(parent) || parent.closest("[hidden], pre, textarea, option, script, style")) continue;
    for (const m of (node.textContent || "").matchAll(WHOLE)) {
      const range = document.createRange();
      range.setStart(node, /** @type {number} */ (m.index));
      range.setEnd(node, /** @type {number} */ (m.index) + m[0].length);
      const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top / 4)));
      if (tops.size > 1) problems.push(`"${m[0]}" in ${name(parent)} is broken over ${tops.size} lines`);
    }
  }
  return [...new Set(problems)].slice(0, 12);
}

/** @param {string} name */
async function showPage(name, ready) {
  await page.locator(`#nav button[data-page="${name}"]`).click();
  await page.locator(ready).first().waitFor({ state: "attached", timeout: 20000 });
  // Let a refresh land, so the page is as the user sees it.
  await page.waitForTimeout(150);
}

test.before(async () => {
  w = await launchWindow();
  const { call } = w;
  const first = await call("createServer", { name: "우리들의 야생 서버", software: "vanilla", gameVersion: "1.20.1", memoryMb: 2048 });
  firstId = (await call("state")).servers[0].id;
  await call("acceptEula", { id: firstId });
  // A long name the header's picker has to show whole.
  await call("createServer", { name: "주말에만 여는 친구들과의 건축 서버 2026 겨울", software: "paper", gameVersion: "1.21.4", memoryMb: 4096 });
  await call("select", { id: firstId });
  // The first start asks once before turning the remote console on.
  w.control.messageBoxAnswers.push(0);
  await call("start", { id: firstId });
  for (let i = 0; i < 200 && (await call("state")).servers.find((s) => s.id === firstId).status !== "running"; i++) await new Promise((r) => setTimeout(r, 50));
  await call("command", { id: firstId, text: "test-join Steve" });
  await call("command", { id: firstId, text: "test-join alex_2" });
  await call("openPort", { id: firstId, approved: true, firewall: false });
  await call("setDomain", { id: firstId, label: "ourworld" });
  await call("checkDomain", { id: firstId });
  await call("backup", { id: firstId });
  await call("setHostingUrl", { url: "https://panel.example/server/42" });
  assert.ok(first.folder, "the server was made");
});

test.after(async () => {
  if (w) await w.close();
});

test("every page fits each window size the app allows", { timeout: 240000 }, async () => {
  const found = [];
  for (const size of SIZES) {
    page = await w.openPage({ scale: size.scale });
    await page.setViewportSize({ width: size.width, height: size.height });
    await page.locator(".server-card").first().waitFor();
    for (const [name, ready] of PAGES) {
      await showPage(name, ready);
      // Folded help is measured unfolded too.
      await page.evaluate(() => document.querySelectorAll("details").forEach((d) => (d.open = true)));
      await w.shot(page, `fit-${size.name}-${name}`);
      for (const p of await page.evaluate(layoutProblems)) found.push(`${size.name} ${name}: ${p}`);
      // The page's lower part, where it does not fit the window's height.
      if (await page.locator(".content").evaluate((c) => c.scrollHeight > c.clientHeight && ((c.scrollTop = c.scrollHeight), true))) await w.shot(page, `fit-${size.name}-${name}-end`);
    }
    await page.close();
  }
  assert.deepEqual(found, []);
  assert.deepEqual(w.calls.filter((c) => c.action === "pageerror"), [], "no script error on any page");
});

/** Runs in the page after axe-core: the faults axe counts serious or worse. */
async function seriousFaults() {
  const result = await /** @type {any} */ (window).axe.run(document, { resultTypes: ["violations"] });
  if (result.passes.length === 0) return ["axe-core checked nothing"];
  return result.violations
    .filter((/** @type {any} */ v) => v.impact === "serious" || v.impact === "critical")
    .map((/** @type {any} */ v) => `${v.id}: ${v.nodes.map((/** @type {any} */ n) => n.target.join(" ")).join(", ")}`);
}

test("axe-core finds nothing serious on any page, nor in a dialog", { timeout: 120000 }, async () => {
  page = await w.openPage();
  const found = [];
  // The pages share one document, so axe-core is loaded once.
  await page.evaluate(AXE);
  for (const [name, ready] of PAGES) {
    await showPage(name, ready);
    for (const f of await page.evaluate(seriousFaults)) found.push(`${name}: ${f}`);
  }
  await showPage("servers", ".server-card");
  await page.locator(".server-card", { hasText: "건축" }).locator("button", { hasText: "목록에서 빼기" }).click();
  await page.locator("#modal").waitFor();
  for (const f of await page.evaluate(seriousFaults)) found.push(`dialog: ${f}`);
  await page.keyboard.press("Escape");
  await page.close();
  assert.deepEqual(found, []);
});

/** Runs in the page: the clickable things that no element the keyboard reached stands for. */
function unreached() {
  const reached = /** @type {Set<Element>} */ (/** @type {any} */ (window).__reached);
  const radioGroups = new Set([...reached].filter((e) => e instanceof HTMLInputElement && e.type === "radio").map((e) => /** @type {HTMLInputElement} */ (e).name));
  const standsFor = (/** @type {Element} */ e) =>
    reached.has(e) ||
    // Arrow keys move within a radio group; Tab stops at one of its buttons.
    (e instanceof HTMLInputElement && e.type === "radio" && radioGroups.has(e.name)) ||
    [...reached].some((r) => e.contains(r)) ||
    (e instanceof HTMLLabelElement && !!e.control && (reached.has(e.control) || (e.control instanceof HTMLInputElement && e.control.type === "radio" && radioGroups.has(e.control.name))));
  const clickable = [...document.querySelectorAll("body *")].filter((e) => {
    if (e.getClientRects().length === 0 || e.closest("[hidden], [inert], details:not([open]) > :not(summary)") || /** @type {any} */ (e).disabled) return false;
    return e.matches("button, a[href], input, select, textarea, summary") || (getComputedStyle(e).cursor === "pointer" && !e.parentElement?.matches("button, label") && getComputedStyle(/** @type {Element} */ (e.parentElement)).cursor !== "pointer");
  });
  return clickable.filter((e) => !standsFor(e)).map((e) => `${e.tagName.toLowerCase()}${e.id ? `#${e.id}` : ""} "${(e.textContent || "").trim().slice(0, 30)}"`);
}

/** Presses Tab until the focus comes round again; every element it lands on is kept. */
async function tabThrough() {
  await page.evaluate(() => {
    const w = /** @type {any} */ (window);
    w.__reached = new Set();
    /** @type {HTMLElement | null} */ (document.activeElement)?.blur();
  });
  for (let i = 0; i < 400; i++) {
    await page.keyboard.press("Tab");
    const again = await page.evaluate(() => {
      const w = /** @type {any} */ (window);
      const at = document.activeElement;
      // Past the last element the focus rests on the page itself for one press.
      if (!at || at === document.body) return false;
      if (w.__reached.has(at)) return true;
      w.__reached.add(at);
      return false;
    });
    if (again) return;
  }
  assert.fail("Tab never came round to the first element again");
}

/** Runs in the page: the focused element's ring against what lies behind it. */
function focusRing() {
  const e = /** @type {HTMLElement} */ (document.activeElement);
  const style = getComputedStyle(e);
  const rgb = (/** @type {string} */ c) => (c.match(/[\d.]+/g) || []).slice(0, 3).map(Number);
  const luminance = (/** @type {number[]} */ c) => {
    const [r, g, b] = c.map((v) => (v / 255 <= 0.03928 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  // What the ring is seen against: the first ancestor (or, for a ring drawn inside, the element) with a background of its own.
  let behind = parseFloat(style.outlineOffset) < 0 ? e : /** @type {HTMLElement | null} */ (e.parentElement);
  while (behind && getComputedStyle(behind).backgroundColor.replace(/\s/g, "") === "rgba(0,0,0,0)") behind = behind.parentElement;
  const [a, b] = [luminance(rgb(style.outlineColor)), luminance(rgb(behind ? getComputedStyle(behind).backgroundColor : "rgb(255,255,255)"))];
  return { style: style.outlineStyle, width: parseFloat(style.outlineWidth), contrast: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05) };
}

test("the keyboard reaches every clickable thing on every page, and the focus shows", { timeout: 120000 }, async () => {
  page = await w.openPage();
  await page.setViewportSize({ width: 980, height: 620 });
  const missed = [];
  for (const [name, ready] of PAGES) {
    await showPage(name, ready);
    await tabThrough();
    for (const m of await page.evaluate(unreached)) missed.push(`${name}: ${m}`);
  }
  assert.deepEqual(missed, []);

  // On the dark side bar and on a white card alike.
  await showPage("files", "#files-list tr");
  await page.locator("#nav button").first().focus();
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Tab");
  for (const where of ["#nav button", "#files-list button.file"]) {
    if (where !== "#nav button") {
      await page.locator(where).first().focus();
      await page.keyboard.press("Shift+Tab");
      await page.keyboard.press("Tab");
    }
    await w.shot(page, `focus-${where === "#nav button" ? "menu" : "file-row"}`);
    const ring = await page.evaluate(focusRing);
    assert.equal(ring.style, "solid", where);
    assert.ok(ring.width >= 2, `${where}: ring ${ring.width}px`);
    assert.ok(ring.contrast >= 3, `${where}: ring contrast ${ring.contrast.toFixed(2)}`);
  }

  // A file row opens from the keyboard.
  await page.locator("#files-list button.file", { hasText: "server.properties" }).focus();
  await page.keyboard.press("Enter");
  await page.locator("#editor-form").waitFor();
  assert.equal(await page.locator("#editor-title").textContent(), "server.properties");
  await page.locator("#files-list button.file", { hasText: "world" }).focus();
  await page.keyboard.press(" ");
  await page.locator("#files-list button.file", { hasText: "level.dat" }).waitFor();

  // The token's folded steps open from the keyboard, and their link leads to the address service.
  await showPage("network", "#domain-result dd");
  await page.locator("#token-form summary").focus();
  await page.keyboard.press("Enter");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement?.id), "domain-site");
  await page.keyboard.press("Enter");
  for (let i = 0; i < 100 && !w.control.openedExternal.includes("https://www.ddns.example/"); i++) await new Promise((r) => setTimeout(r, 20));
  assert.ok(w.control.openedExternal.includes("https://www.ddns.example/"), String(w.control.openedExternal));
  await page.close();
});

test("a dialog keeps the focus, Escape cancels, and a destructive one starts on Cancel", { timeout: 60000 }, async () => {
  page = await w.openPage();
  await showPage("servers", ".server-card");
  const remove = page.locator(".server-card", { hasText: "건축" }).locator("button", { hasText: "목록에서 빼기" });
  const inDialog = () => page.evaluate(() => !!document.activeElement && /** @type {Element} */ (document.querySelector("#modal .modal")).contains(document.activeElement));
  const before = w.calls.length;

  await remove.click();
  await page.locator("#modal").waitFor();
  assert.equal(await page.evaluate(() => document.activeElement?.id), "modal-cancel");
  await w.shot(page, "dialog-destructive");
  for (const key of ["Tab", "Tab", "Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab"]) {
    await page.keyboard.press(key);
    assert.ok(await inDialog(), `focus left the dialog after ${key}`);
  }
  assert.ok(await page.locator("main").evaluate((m) => m.inert), "the page behind takes no clicks");
  await page.locator("#modal-cancel").focus();
  await page.keyboard.press("Enter");
  await page.locator("#modal").waitFor({ state: "hidden" });

  await remove.focus();
  await page.keyboard.press("Enter");
  await page.locator("#modal").waitFor();
  await page.keyboard.press("Escape");
  await page.locator("#modal").waitFor({ state: "hidden" });
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), "목록에서 빼기", "the focus is back where it was");
  assert.ok(!w.calls.slice(before).some((c) => c.action === "removeServer"), "Enter on Cancel and Escape removed nothing");

  // The agreement's link opens in the browser from inside the dialog.
  await page.locator(".server-card", { hasText: "건축" }).locator("button", { hasText: "시작" }).click();
  assert.equal(await page.evaluate(() => document.activeElement?.id), "modal-ok", "a harmless question starts on its answer");
  await page.locator("#modal-link-open").click();
  for (let i = 0; i < 100 && !w.control.openedExternal.includes("https://aka.ms/MinecraftEULA"); i++) await new Promise((r) => setTimeout(r, 20));
  assert.ok(w.control.openedExternal.includes("https://aka.ms/MinecraftEULA"), String(w.control.openedExternal));
  await page.keyboard.press("Escape");
  assert.ok(!w.calls.slice(before).some((c) => c.action === "acceptEula"), "Escape accepted nothing");

  // Going back to an older game version is asked as what it is, Cancel first.
  await page.locator("#server-select").selectOption({ label: "주말에만 여는 친구들과의 건축 서버 2026 겨울" });
  await showPage("settings", "#version-select option >> text=1.20.6");
  await page.locator("#version-select").selectOption("1.20.6");
  await page.locator("#version-change").click();
  await page.locator("#modal").waitFor();
  assert.equal(await page.locator("#modal-title").textContent(), "예전 버전으로 되돌리기");
  assert.match(await page.locator("#modal-text").textContent(), /^Paper 1\.21\.4 → Paper 1\.20\.6\n\n지금보다 예전 버전으로 되돌립니다\./);
  assert.equal(await page.evaluate(() => document.activeElement?.id), "modal-cancel");
  await page.keyboard.press("Escape");
  assert.ok(!w.calls.slice(before).some((c) => c.action === "changeVersion"), "nothing changed");
  await w.call("select", { id: firstId });
  await page.close();
});

test("the mods page of a modded server fits, reads, and is reached and worked by the keyboard", { timeout: 180000 }, async () => {
  const fabric = await w.call("createServer", { name: "모드 서버", software: "fabric", gameVersion: "1.20.1", loaderVersion: "0.16.10", memoryMb: 2048 });
  const fabricId = (await w.call("state")).servers.find((/** @type {any} */ s) => s.folder === fabric.folder).id;
  await w.call("select", { id: fabricId });
  await w.call("installMod", { id: fabricId, projectId: "create" });
  fs.writeFileSync(`${fabric.folder}/mods/손으로-넣은-모드.jar`, "by hand");
  w.modrinth.release("create");
  try {
    const found = [];
    for (const size of SIZES) {
      page = await w.openPage({ scale: size.scale });
      await page.setViewportSize({ width: size.width, height: size.height });
      await showPage("mods", "#mods-results tr");
      await page.locator("#mods-check-updates").click();
      await page.locator("#mods-installed .ok").waitFor();
      await w.shot(page, `fit-${size.name}-mods-fabric`);
      for (const p of await page.evaluate(layoutProblems)) found.push(`${size.name} mods: ${p}`);
      if (await page.locator(".content").evaluate((c) => c.scrollHeight > c.clientHeight && ((c.scrollTop = c.scrollHeight), true))) await w.shot(page, `fit-${size.name}-mods-fabric-end`);
      await page.close();
    }
    assert.deepEqual(found, []);

    // From the keyboard: a search, an install, and a removal asked first with Cancel focused.
    page = await w.openPage();
    await page.setViewportSize({ width: 980, height: 620 });
    await showPage("mods", "#mods-results tr");
    await page.evaluate(AXE);
    assert.deepEqual(await page.evaluate(seriousFaults), []);
    await tabThrough();
    assert.deepEqual(await page.evaluate(unreached), []);
    await page.locator("#mods-query").focus();
    await page.keyboard.type("lithium");
    await page.keyboard.press("Enter");
    await page.locator("#mods-results tr", { hasText: "Lithium" }).waitFor();
    assert.equal(await page.locator("#mods-results tr").count(), 1);
    await page.locator("#mods-results button", { hasText: "설치" }).focus();
    await page.keyboard.press("Enter");
    await page.locator("#mods-results .badge", { hasText: "설치됨" }).waitFor();
    assert.match(await page.locator("#info-text").textContent(), /설치했습니다: Lithium\./);
    await page.locator("#mods-installed tr", { hasText: "손으로-넣은-모드.jar" }).getByRole("button", { name: "지우기" }).focus();
    await page.keyboard.press("Enter");
    await page.locator("#modal").waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.id), "modal-cancel");
    await page.locator("#modal-ok").click();
    await page.locator("#mods-installed tr", { hasText: "손으로-넣은-모드.jar" }).waitFor({ state: "detached" });
    assert.deepEqual((await w.call("mods", { id: fabricId })).playersNeed.map((/** @type {any} */ m) => m.title), ["Create", "Flywheel"]);
    await w.shots(page, "mods-fabric");
    await page.close();
  } finally {
    await w.call("select", { id: firstId });
  }
});
