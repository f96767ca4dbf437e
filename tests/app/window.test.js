"use strict";

// The window in Debian's headless Chromium. The page's bridge is wired to the app's
// real main process (under the Electron stand-in), so every page shows and changes
// real state; a few calls can be made to fail on purpose.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { pathToFileURL } = require("node:url");
const { makeInProcessAppDir, tempDir, ROOT: REPO, APP } = require("./lib/run-app");
const { installFakeJava, setFakeBehaviour } = require("./lib/java");
const { startPublishers } = require("./lib/publishers");

const dirs = makeInProcessAppDir();
const ROOT = dirs.root;

const { usePublisherFixture } = require("./standin/load");
const { __control: control } = require("electron");
const { chromium } = require("playwright-core");

const OUT = path.join(REPO, "tests", "out", "app");
const PREFIX = "Error invoking remote method 'action': Error: ";
const CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];

/** @type {import("playwright-core").BrowserContext} */ let context;
/** @type {any} */ let publishers;
/** @type {any} */ let routing;
/** @type {any} */ let main;
let pageUrl = "";
const calls = [];
const hooks = { failState: 0 };
/** @type {Set<import("playwright-core").Page>} */
const pages = new Set();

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

async function shot(page, name) {
  fs.mkdirSync(OUT, { recursive: true });
  await page.screenshot({ path: path.join(OUT, `${name}.png`) });
}

async function openPage({ clock = false } = {}) {
  const page = await context.newPage();
  pages.add(page);
  page.on("pageerror", (err) => calls.push({ action: "pageerror", message: err.message }));
  if (clock) {
    // Time stands still except when the test moves it.
    await page.clock.install({ time: new Date("2030-01-01T00:00:00Z") });
    await page.clock.pauseAt(new Date("2030-01-01T00:00:01Z"));
  }
  await page.goto(pageUrl);
  return page;
}

const banner = (page, id) => page.locator(`#${id}-text`);
const call = (name, value) => control.invoke(control.windows[0].webContents, "action", name, value);

test.before(async () => {
  const java = installFakeJava(ROOT);
  publishers = await startPublishers({ jars: { "1.20.1": fs.readFileSync(java.jar) } });
  routing = usePublisherFixture(publishers.port, publishers.ca);
  main = require(path.join(dirs.app, "main.js"));
  main.limits.stopWaitMs = 4000;
  main.limits.stopWarningMs = 200;
  await control.whenLoaded();
  pageUrl = pathToFileURL(path.join(windowFiles(), "index.html")).href;

  context = await chromium.launchPersistentContext(tempDir("wb-chromium-"), {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 1280, height: 800 },
    deviceScaleFactor: 1,
    locale: "ko-KR",
    timezoneId: "Asia/Seoul",
  });
  await context.exposeBinding("__wbInvoke", async (_source, action, value) => {
    calls.push({ action, at: Date.now() });
    if (action === "state" && hooks.failState > 0) {
      hooks.failState--;
      return { ok: false, message: `${PREFIX}앱이 아직 준비되지 않았습니다.` };
    }
    try {
      return { ok: true, value: await call(action, value) };
    } catch (err) {
      return { ok: false, message: err.message };
    }
  });
  // What the installed preload gives the page.
  await context.addInitScript(() => {
    const listeners = [];
    const w = /** @type {any} */ (window);
    w.__violations = [];
    document.addEventListener("securitypolicyviolation", (e) => w.__violations.push({ directive: e.effectiveDirective, blocked: e.blockedURI, sample: e.sample }));
    w.wrenbarrow = Object.freeze({
      call: (action, value) =>
        w.__wbInvoke(action, value).then((r) => {
          if (!r.ok) throw new Error(r.message);
          return r.value;
        }),
      onLog: (listener) => listeners.push(listener),
    });
    w.__wbLog = (text) => listeners.forEach((l) => l(text));
  });
  control.emitter.on("send", (e) => {
    if (e.channel !== "log") return;
    for (const p of pages) if (!p.isClosed()) p.evaluate((t) => /** @type {any} */ (window).__wbLog(t), e.args[0]).catch(() => {});
  });
});

test.after(async () => {
  if (context) await context.close();
  for (const s of (await call("state")).servers) if (s.status !== "stopped") await call("stop", { id: s.id });
  if (routing) routing.restore();
  if (publishers) await publishers.close();
});

test("the content-security policy lets our files run and blocks inline script", { timeout: 60000 }, async () => {
  const page = await openPage();
  await page.locator("#side-foot").filter({ hasText: "아직 서버가 없습니다" }).waitFor();
  assert.deepEqual(await page.evaluate(() => /** @type {any} */ (window).__violations), [], "nothing of the page itself is blocked (style hash, renderer.js, logo)");
  const computed = await page.evaluate(() => getComputedStyle(document.querySelector("aside")).backgroundColor);
  assert.equal(computed, "rgb(24, 33, 44)", "the style block applies");
  const result = await page.evaluate(async () => {
    const w = /** @type {any} */ (window);
    const s = document.createElement("script");
    s.textContent = "window.__inlineRan = true";
    document.body.append(s);
    const b = document.createElement("button");
    b.setAttribute("onclick", "window.__handlerRan = true");
    document.body.append(b);
    b.click();
    await new Promise((r) => setTimeout(r, 50));
    return { inline: w.__inlineRan === true, handler: w.__handlerRan === true, violations: w.__violations.map((v) => v.directive) };
  });
  assert.deepEqual(result, { inline: false, handler: false, violations: ["script-src-elem", "script-src-attr"] });
  await page.close();
});

test("every page renders and works", { timeout: 240000 }, async (t) => {
  const page = await openPage();
  const nav = (name) => page.locator(`#nav button[data-page="${name}"]`).click();
  const info = banner(page, "info");
  const waitText = (locator, text) => locator.filter({ hasText: text }).first().waitFor({ timeout: 20000, state: "attached" });

  await t.test("first run: the list is empty and invites to create", async () => {
    await page.locator("#servers-empty").waitFor();
    await shot(page, "01-first-run");
    await nav("console");
    await page.locator("#page-console .no-server").waitFor();
    await nav("servers");
  });

  let firstId = "";
  await t.test("new server: pick software and version, then create", async () => {
    await page.locator("#empty-create").click();
    await waitText(page.locator("#create-version option"), "1.21.4 (최신)");
    await page.locator('input[name="software"][value="paper"]').check();
    await waitText(page.locator("#create-version option"), "1.20.6");
    await page.locator('input[name="software"][value="vanilla"]').check();
    await waitText(page.locator("#create-version option"), "1.21.4 (최신)");
    await page.locator("#create-submit").click();
    await waitText(banner(page, "error"), "서버 이름을 입력하세요.");
    await page.locator("#create-name").fill("우리들의 야생 서버");
    await page.locator("#create-version").selectOption("1.20.1");
    await shot(page, "02-new-server");
    await page.locator("#create-submit").click();
    await waitText(info, "'우리들의 야생 서버' 서버를 만들었습니다");
    assert.equal(await page.locator("#page-title").textContent(), "서버 목록");
    firstId = (await call("state")).servers[0].id;
  });

  await t.test("start asks for the EULA, then the console shows the server", async () => {
    // The remote console is off: the app asks once before turning it on.
    control.messageBoxAnswers.push(0);
    await page.locator(".server-card button", { hasText: "시작" }).click();
    await page.locator("#modal").waitFor();
    assert.match(await page.locator("#modal-text").textContent(), /https:\/\/aka\.ms\/MinecraftEULA/);
    await shot(page, "03-eula");
    await page.locator("#modal-ok").click();
    await waitText(page.locator("#console-log"), "Done (1.234s)!");
    await waitText(page.locator("#status-badge"), "실행 중");
    await page.locator("#command-text").fill("say 다들 어서 와");
    await page.locator("#command-text").press("Enter");
    await waitText(page.locator("#console-log"), "[Server] 다들 어서 와");
    assert.equal(await page.locator("#command-text").inputValue(), "");
    await shot(page, "04-console");
  });

  await t.test("a flood keeps the newest 2000 lines in order and in their colours; shown again, the console takes the tail", async () => {
    const flood = (/** @type {number} */ from, /** @type {number} */ to, /** @type {string} */ kind) => Array.from({ length: to - from }, (_, i) => `[12:00:00 ${kind}]: 줄 ${from + i}`).join("\n");
    await page.evaluate((texts) => texts.forEach((t) => /** @type {any} */ (window).__wbLog(t)), [flood(0, 1500, "INFO"), flood(1500, 1600, "WARN"), flood(1600, 2600, "INFO")]);
    await waitText(page.locator("#console-log"), "줄 2599");
    const shown = await page.evaluate(() => {
      const log = /** @type {HTMLElement} */ (document.getElementById("console-log"));
      return { lines: (log.textContent || "").split("\n").slice(0, -1), warn: [...log.querySelectorAll(".warn")].map((b) => (b.textContent || "").split("\n").length - 1) };
    });
    assert.equal(shown.lines.length, 2000);
    assert.deepEqual([shown.lines[0], shown.lines[1999]], ["[12:00:00 INFO]: 줄 600", "[12:00:00 INFO]: 줄 2599"]);
    assert.deepEqual(shown.warn, [100]);
    const asked = calls.filter((c) => c.action === "consoleLog").length;
    await page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
    await page.locator("#console-log").filter({ hasNotText: "줄 2599" }).waitFor();
    assert.equal(calls.filter((c) => c.action === "consoleLog").length, asked + 1);
    await waitText(page.locator("#console-log"), "Done (1.234s)!");
  });

  await t.test("server list with a running and a stopped server", async () => {
    await call("createServer", { name: "Paper 서버", software: "paper", gameVersion: "1.21.4", memoryMb: 4096 });
    await call("select", { id: firstId });
    await nav("servers");
    await page.locator(".server-card").nth(1).waitFor();
    await waitText(page.locator(".server-card.selected"), "실행 중");
    await shot(page, "05-servers");
  });

  await t.test("players and status: who is online, each command asked first", async () => {
    await call("command", { id: firstId, text: "test-join Steve" });
    await call("command", { id: firstId, text: "test-join alex_2" });
    await nav("players");
    await waitText(page.locator("#players-list tr").nth(1), "Steve");
    assert.deepEqual(await page.locator("#players-list td:first-child").allTextContents(), ["alex_2", "Steve"]);
    assert.equal(await page.locator("#players-count").textContent(), "2명 접속 중");
    await waitText(page.locator("#status-kv"), "켜진 시간");
    assert.match(await page.locator("#status-kv").textContent(), /메모리 사용\d[\d.]* [KMG]B최대 메모리2\.0 GB \(시작할 때 정한 값\)켜진 시간0분/);
    await shot(page, "11-players");
    const kick = page.locator("#players-list tr", { hasText: "Steve" }).locator("button", { hasText: "내보내기" });
    await kick.click();
    assert.equal(await page.locator("#modal-text").textContent(), "'Steve' 님을 서버에서 내보냅니다. 다시 들어올 수는 있습니다.");
    await page.locator("#modal-cancel").click();
    assert.ok(!calls.some((c) => c.action === "playerCommand"), "cancelled: nothing sent");
    await kick.click();
    await page.locator("#modal-ok").click();
    await waitText(info, "'Steve' 님을 내보냈습니다.");
    await page.locator("#players-list tr").nth(1).waitFor({ state: "detached" });
    await page.locator("#player-name").fill("Steve;op Bob");
    await page.locator('#player-form button[data-command="whitelistAdd"]').click();
    await page.locator("#modal-ok").click();
    await waitText(banner(page, "error"), "플레이어 닉네임은 16자 이내여야 하고 빈칸, 제어 문자, 세미콜론(;)을 쓸 수 없습니다.");
  });

  await t.test("settings and version: the properties form saves into server.properties", async () => {
    await nav("settings");
    await page.locator("#prop-motd").waitFor();
    assert.equal(await page.locator("#prop-server-port").inputValue(), "25565");
    await page.locator("#prop-motd").fill("친구들만 오세요");
    await page.locator("#prop-difficulty").selectOption("hard");
    await page.locator("#props-save").click();
    await waitText(info, "서버를 다시 시작하면 적용됩니다");
    const folder = (await call("state")).servers.find((s) => s.id === firstId).folder;
    const props = fs.readFileSync(path.join(folder, "server.properties"), "latin1");
    assert.match(props, /^motd=\\uce5c\\uad6c\\ub4e4\\ub9cc \\uc624\\uc138\\uc694$/m);
    assert.match(props, /^difficulty=hard$/m);
    assert.match(await page.locator("#server-java-info").textContent(), /java[\\/]17[\\/]bin[\\/]java\.exe/);
    await waitText(page.locator("#version-select option"), "1.21.4 (최신)");
    assert.ok(await page.locator("#version-change").isDisabled(), "no version change while running");
    assert.ok(await page.locator("#care-crash-restart").isChecked(), "restart after a crash is on by default");
    await page.locator("#care-auto-start").check();
    await waitText(info, "Wrenbarrow가 켜질 때 이 서버도 시작합니다.");
    assert.equal((await call("state")).servers.find((s) => s.id === firstId).autoStart, true);
    assert.ok(await page.locator("#java-fetch").isHidden(), "no Java offer when the runtime is there");
    await shot(page, "06-settings");
    // The Paper server runs 1.21.4, whose Java 21 is not installed.
    const paperId = (await call("state")).servers.find((s) => s.name === "Paper 서버").id;
    await page.locator("#server-select").selectOption(paperId);
    await waitText(page.locator("#java-fetch-start"), "Java 21 받기");
    await page.locator("#java-fetch-start").click();
    assert.match(await page.locator("#modal-text").textContent(), /Java 21 최신판을 받아, 배포처가 알린 검사값과 맞는지 확인한 뒤 .*java\\21 폴더에 풉니다/);
    await shot(page, "06b-java-offer");
    await page.locator("#modal-cancel").click();
    assert.ok(!calls.some((c) => c.action === "fetchJava"), "cancelled: nothing fetched");
    await page.locator("#server-select").selectOption(firstId);
    await waitText(page.locator("#page-sub"), "우리들의 야생 서버");
  });

  await t.test("files: browse, open and save a text file", async () => {
    await nav("files");
    await page.locator("#files-list tr", { hasText: "world" }).click();
    await waitText(page.locator("#files-list"), "level.dat");
    await page.locator("#files-crumbs button", { hasText: "서버 폴더" }).click();
    await page.locator("#files-list tr", { hasText: "eula.txt" }).click();
    await page.locator("#editor-form").waitFor();
    assert.match(await page.locator("#editor-text").inputValue(), /^eula=true$/m);
    await page.locator("#files-list tr", { hasText: "server.properties" }).click();
    await waitText(page.locator("#editor-title"), "server.properties");
    await page.locator("#editor-text").press("End");
    await page.locator("#editor-text").type("\n# 메모: 주말에만 켜기");
    await page.locator("#editor-save").click();
    await waitText(info, "저장했습니다: server.properties");
    await shot(page, "07-files");
  });

  await t.test("files: a file the game rewrote since it was opened is not written over; the editor offers the new content", async () => {
    const folder = (await call("state")).servers.find((s) => s.id === firstId).folder;
    const whitelist = path.join(folder, "whitelist.json");
    fs.writeFileSync(whitelist, "[]\r\n");
    await page.locator("#files-crumbs button", { hasText: "서버 폴더" }).click();
    await page.locator("#files-list tr", { hasText: "whitelist.json" }).click();
    await waitText(page.locator("#editor-title"), "whitelist.json");
    // Closing a Windows-written file nobody changed asks nothing.
    await page.locator("#editor-close").click();
    assert.equal(await page.locator("#editor-form").isHidden(), true);
    await page.locator("#files-list tr", { hasText: "whitelist.json" }).click();
    await page.locator("#editor-form").waitFor();
    const added = '[{"uuid":"069a79f4-44e9-4726-a5be-fca90e38aaf5","name":"Notch"}]\r\n';
    fs.writeFileSync(whitelist, added);
    await page.locator("#editor-text").fill("[]\n");
    await page.locator("#editor-save").click();
    await waitText(page.locator("#modal-title"), "파일이 바뀌었습니다");
    await shot(page, "07b-files-changed");
    assert.equal(fs.readFileSync(whitelist, "utf8"), added, "the game's change stays");
    await page.locator("#modal-ok").click();
    await page.waitForFunction(() => /** @type {HTMLTextAreaElement} */ (document.getElementById("editor-text")).value.includes("Notch"));
    assert.equal(await page.locator("#editor-text").inputValue(), added.replace(/\r\n/g, "\n"));
  });

  await t.test("backup and restore; no stop while the backup copies the world", async () => {
    const folder = (await call("state")).servers.find((s) => s.id === firstId).folder;
    setFakeBehaviour(folder, { "save-delay-ms": 4000 });
    await nav("backups");
    await page.locator("#backup-now").click();
    await waitText(page.locator("#status-badge"), "백업 중");
    assert.ok(await page.locator("#btn-stop").isDisabled());
    await waitText(info, "백업을 만들었습니다");
    setFakeBehaviour(folder, {});
    await page.locator("#btn-stop:enabled").waitFor();
    await page.locator("#backups-list tr").first().waitFor();
    assert.ok(await page.locator("#backups-list button", { hasText: "되살리기" }).first().isDisabled(), "no restore while running");
    await waitText(page.locator("#schedule-next"), "다음 자동 백업:");
    assert.equal(await page.locator("#schedule-every").inputValue(), "6");
    await page.locator("#schedule-keep").fill("3");
    await page.locator("#schedule-cap").fill("20");
    await page.locator("#schedule-on-stop").check();
    await page.locator("#schedule-save").click();
    await waitText(info, "자동 백업 설정을 저장했습니다.");
    const plan = await call("backupSchedule", { id: firstId });
    assert.deepEqual([plan.everyHours, plan.keep, plan.maxTotalMb, plan.onStop], [6, 3, 20 * 1024, true]);
    await page.locator("#backups-list button", { hasText: "고정" }).first().click();
    await waitText(page.locator("#backups-list td"), "직접 만든 백업 · 고정");
    await shot(page, "08-backups");
  });

  await t.test("network and address: approval first, then the address for friends", async () => {
    await nav("network");
    await page.locator("#net-open").click();
    await page.locator("#modal").waitFor();
    await page.locator("#modal-cancel").click();
    assert.ok(!calls.some((c) => c.action === "openPort"), "cancelled: nothing opened");
    await page.locator("#net-open").click();
    await page.locator("#modal-ok").click();
    await waitText(page.locator("#share-address"), "203.0.113.7");
    await page.locator("#domain-label").fill("ourworld");
    await page.locator("#domain-save").click();
    // The name is offered once a check finds it pointing at the opened address.
    await waitText(page.locator("#share-hint"), "서버 주소 이름(ourworld.ddns.example)은 '주소 확인'에서");
    assert.equal(await page.locator("#share-address").textContent(), "203.0.113.7");
    await page.locator("#domain-check").click();
    await waitText(page.locator("#domain-result"), "맞음");
    await waitText(page.locator("#share-address"), "ourworld.ddns.example");
    await shot(page, "09-network");
    // Unticking the firewall option takes the rule away at once; the helper asks for the approval.
    fs.writeFileSync(path.join(dirs.app, "firewall.exe"), "#!/bin/sh\nexit 0\n", { mode: 0o755 });
    await page.locator("#net-firewall").check();
    await page.locator("#net-open").click();
    await page.locator("#modal-ok").click();
    await waitText(info, "포트를 열었습니다");
    await page.locator("#net-firewall").uncheck();
    await waitText(info, "Windows 방화벽의 허용 규칙을 지웠습니다.");
    assert.ok(calls.some((c) => c.action === "removeFirewallRule"));
    assert.equal((await call("network", { id: (await call("state")).selectedId })).firewallOptIn, false);
  });

  await t.test("hosting page: only secure addresses, opened in the browser", async () => {
    await nav("hosting");
    await page.locator("#hosting-url").fill("https://");
    await page.locator("#hosting-save").click();
    await waitText(banner(page, "error"), "https:// 로 시작하는 안전한 주소만 쓸 수 있습니다.");
    assert.equal(await banner(page, "error").textContent(), "https:// 로 시작하는 안전한 주소만 쓸 수 있습니다.", "shown without the runtime's prefix");
    await page.locator("#hosting-url").fill("https://panel.example/server/42");
    await page.locator("#hosting-save").click();
    await waitText(info, "관리 페이지 주소를 저장했습니다.");
    await page.locator("#hosting-open").click();
    for (let i = 0; i < 100 && !control.openedExternal.length; i++) await new Promise((r) => setTimeout(r, 20));
    assert.deepEqual(control.openedExternal, ["https://panel.example/server/42"]);
    await shot(page, "10-hosting");
  });

  await t.test("stopping from the header", async () => {
    await nav("console");
    await page.locator("#btn-stop").click();
    await waitText(page.locator("#status-badge"), "멈춤");
    await page.locator("#btn-start").waitFor();
  });

  assert.deepEqual(calls.filter((c) => c.action === "pageerror"), []);
  await page.close();
});

// Last: the clock it installs stays with the browser context.
test("startupReady is sent once, and only after a state fetch succeeded", { timeout: 60000 }, async () => {
  calls.length = 0;
  hooks.failState = 1;
  const page = await openPage({ clock: true });
  const count = (a) => calls.filter((c) => c.action === a).length;
  const until = async (what, fn) => {
    for (let i = 0; i < 200 && !fn(); i++) await new Promise((r) => setTimeout(r, 20));
    assert.ok(fn(), what);
  };
  await until("first fetch", () => count("state") === 1);
  await banner(page, "error").filter({ hasText: "앱이 아직 준비되지 않았습니다." }).waitFor();
  const text = await banner(page, "error").textContent();
  assert.ok(!text.includes("Error invoking remote method"), "the runtime's prefix is removed");
  await page.clock.runFor(1999);
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(count("state"), 1, "no retry before 2 s");
  assert.equal(count("startupReady"), 0);
  await page.clock.runFor(1);
  await until("second fetch and the ready report", () => count("startupReady") === 1);
  const order = calls.filter((c) => c.action === "state" || c.action === "startupReady").map((c) => c.action);
  assert.deepEqual(order, ["state", "state", "startupReady"]);
  await page.locator("#error").waitFor({ state: "hidden" });
  for (let i = 0; i < 4; i++) {
    await page.clock.runFor(2000);
    await until(`refresh ${i + 3}`, () => count("state") === i + 3);
  }
  assert.equal(count("startupReady"), 1, "sent once per loaded page");
  await page.reload();
  await until("ready again after a reload", () => count("startupReady") === 2);
  await page.close();
});
