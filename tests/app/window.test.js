"use strict";

// Every page of the window at work, in headless Chromium against the app's real main process.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("./lib/run-app");
const { installFakeJava, setFakeBehaviour } = require("./lib/java");
const { startDistributor } = require("./lib/java-distributor");
const fakeNetwork = require("./fakes/control");
const { launchWindow } = require("./lib/window-harness");

/** @type {Awaited<ReturnType<typeof launchWindow>>} */ let w;
/** @type {any} */ let dirs;
/** @type {any} */ let control;
/** @type {any} */ let main;
/** @type {any} */ let hooks;
/** @type {any} */ let publishers;
/** @type {any} */ let distributor;
/** @type {any[]} */ let calls;
/** @type {(name: string, value?: any) => Promise<any>} */ let call;
const openPage = (/** @type {any} */ opts) => w.openPage(opts);
const shot = (/** @type {any} */ page, /** @type {string} */ name) => w.shot(page, name);
const shots = (/** @type {any} */ page, /** @type {string} */ name) => w.shots(page, name);
const banner = (page, id) => page.locator(`#${id}-text`);
const waitText = (locator, text) => locator.filter({ hasText: text }).first().waitFor({ timeout: 20000, state: "attached" });

test.before(async () => {
  w = await launchWindow();
  ({ dirs, main, control, calls, hooks, call, publishers } = w);
});

test.after(async () => {
  if (w) await w.close();
  if (distributor) await distributor.close();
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

  await t.test("a mod loader's server asks for the loader's version for the chosen game version", async () => {
    await nav("create");
    assert.equal(await page.locator("#create-loader-field").isHidden(), true);
    await page.locator('input[name="software"][value="neoforge"]').check();
    await waitText(page.locator("#create-loader option"), "21.1.79 (최신)");
    await page.locator('input[name="software"][value="forge"]').check();
    await waitText(page.locator("#create-version option"), "1.12.2");
    await page.locator("#create-version").selectOption("1.12.2");
    await waitText(page.locator("#create-loader option"), "1.12.2-14.23.5.2860 (최신)");
    await page.locator('input[name="software"][value="fabric"]').check();
    await waitText(page.locator("#create-loader option"), "0.16.10 (최신)");
    await page.locator("#create-name").fill("모드 서버");
    await shot(page, "02b-new-loader-server");
    await page.setViewportSize({ width: 980, height: 620 });
    await shot(page, "02c-new-loader-server-980");
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.locator("#create-name").fill("");
    await page.locator('input[name="software"][value="vanilla"]').check();
    await nav("servers");
  });

  await t.test("start asks for the EULA, then the console shows the server", async () => {
    // The remote console is off: the app asks once before turning it on.
    control.messageBoxAnswers.push(0);
    await page.locator(".server-card button", { hasText: "시작" }).click();
    await page.locator("#modal").waitFor();
    assert.match(await page.locator("#modal-link-open").textContent(), /https:\/\/aka\.ms\/MinecraftEULA/);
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
    assert.ok(!calls.some((c) => c.action === "kick"), "cancelled: nothing sent");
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
    assert.ok(await page.locator("#server-alert").isHidden(), "no Java offer when the runtime is there");
    await shot(page, "06-settings");
    // The Paper server runs 1.21.4, whose Java 21 is not installed (the fetch at its creation found no distributor here).
    const paperId = (await call("state")).servers.find((s) => s.name === "Paper 서버").id;
    await page.locator("#server-select").selectOption(paperId);
    await waitText(page.locator("#server-alert-act"), "Java 21 받기");
    assert.equal(await page.locator("#server-alert-text").textContent(), "이 서버를 켜려면 Java 21 런타임이 필요합니다. 받아서 설치하는 데 몇 분 걸립니다.");
    await shots(page, "06b-java-offer");
    // A start that fails says why on every page of the server, once, with the way out beside it.
    await page.locator("#btn-start").click();
    await page.locator("#modal-ok").click();
    await waitText(page.locator("#server-alert-text"), "켜려면 Java 21 런타임이 필요합니다. 'Java 21 받기'를 누르면");
    assert.equal(await page.locator("#server-alert-act").textContent(), "Java 21 받기");
    assert.ok(await page.locator("#error").isHidden(), "not said twice");
    await nav("files");
    await waitText(page.locator("#server-alert-text"), "켜려면 Java 21 런타임이 필요합니다");
    await nav("settings");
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
    assert.ok(await page.locator("#backups-list button", { hasText: "복원" }).first().isDisabled(), "no restore while running");
    await waitText(page.locator("#schedule-next"), "다음 자동 백업:");
    assert.deepEqual([await page.locator("#schedule-every-on").isChecked(), await page.locator("#schedule-every").inputValue()], [true, "6"]);
    assert.deepEqual([await page.locator("#schedule-cap-on").isChecked(), await page.locator("#schedule-cap").isDisabled()], [false, true], "no limit: its field waits for the switch");
    await page.locator("#schedule-keep").fill("3");
    await page.locator("#schedule-cap-on").check();
    await page.locator("#schedule-cap").fill("20");
    await page.locator("#schedule-on-stop").check();
    await page.locator("#schedule-save").click();
    await waitText(info, "자동 백업 설정을 저장했습니다.");
    const plan = await call("backupSchedule", { id: firstId });
    assert.deepEqual([plan.everyHours, plan.keep, plan.maxTotalMb, plan.onStop], [6, 3, 20 * 1024, true]);
    await page.locator("#backup-note").fill("레드스톤 공장 완성 전");
    await page.locator("#backup-now").click();
    await waitText(page.locator("#backups-list td"), "레드스톤 공장 완성 전");
    assert.equal(await page.locator("#backup-note").inputValue(), "", "the note goes with the backup made");
    // Two backups within one minute are told apart to the second; otherwise the minute will do.
    const made = await call("backups", { id: firstId });
    const sameMinute = made[0].createdAt.slice(0, 16) === made[1].createdAt.slice(0, 16);
    const times = await page.locator("#backups-list tr td:first-child").allTextContents();
    assert.equal(times.slice(0, 2).every((t) => /\d:\d\d:\d\d/.test(t)), sameMinute, times.join(" | "));
    await page.locator("#backups-list button", { hasText: "검사" }).first().click();
    await waitText(info, "모두 백업할 때 그대로입니다");
    // A second place on a drive that is not there: the backup is made, the page says the mirror failed.
    await page.locator("#mirror-folder").fill(path.join(tempDir("wb-drive-"), "빠진 드라이브", "백업"));
    await page.locator("#mirror-save").click();
    await waitText(info, "두 번째 보관 위치를 정했습니다");
    fs.rmSync(path.dirname(path.dirname(await page.locator("#mirror-folder").inputValue())), { recursive: true });
    fs.writeFileSync(path.dirname(path.dirname(await page.locator("#mirror-folder").inputValue())), "a file where the drive was");
    await page.locator("#backup-now").click();
    await waitText(page.locator("#mirror-status"), "에 백업을 옮기지 못했습니다. 다음 백업 때 다시 시도합니다");
    // Documents synced by OneDrive: the page says so and offers the move, which waits for the server to stop.
    process.env.OneDrive = path.dirname(path.dirname(folder));
    try {
      await page.locator("#backup-synced").waitFor();
      await waitText(page.locator("#backup-synced-text"), `동기화 프로그램의 폴더(${process.env.OneDrive})`);
      assert.ok(await page.locator("#backup-move").isDisabled(), "no move while the server runs");
      await shots(page, "08-backups-synced");
    } finally {
      delete process.env.OneDrive;
    }
    // A backup's world goes out as a zip where the user says.
    control.nextSaveDialog = { canceled: false, filePath: path.join(tempDir("wb-export-"), "우리 월드.zip") };
    await page.locator("#backups-list button", { hasText: "내보내기" }).first().click();
    await waitText(info, `월드를 내보냈습니다: ${control.nextSaveDialog.filePath}`);
    assert.ok(fs.statSync(control.nextSaveDialog.filePath).size > 0);
    // Only automatic backups are ever cleared away, so only they can be pinned.
    assert.equal(await page.locator("#backups-list tr", { hasText: "직접 만든 백업" }).locator("button", { hasText: "고정" }).count(), 0);
    await shots(page, "08-backups");
    await page.locator("#schedule-every-on").uncheck();
    assert.ok(await page.locator("#schedule-every").isDisabled());
    await page.locator("#schedule-save").click();
    await waitText(info, "자동 백업 설정을 저장했습니다.");
    assert.equal((await call("backupSchedule", { id: firstId })).everyHours, 0, "the switch off is no interval");
    assert.equal(await page.locator("#schedule-every").inputValue(), "6", "the interval stays for turning it on again");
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
    await waitText(page.locator("#share-hint"), "기억하기 쉬운 주소(ourworld.ddns.example)는 '주소 확인'에서");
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

  await t.test("stopping from the header takes the backup chosen for each stop, which can be pinned", async () => {
    await nav("console");
    await page.locator("#btn-stop").click();
    await waitText(page.locator("#status-badge"), "꺼짐");
    await page.locator("#btn-start").waitFor();
    await nav("backups");
    const automatic = page.locator("#backups-list tr", { hasText: "자동 백업" });
    for (let i = 0; i < 100 && !(await automatic.count()); i++) {
      await new Promise((r) => setTimeout(r, 100));
      await nav("files");
      await nav("backups");
    }
    await automatic.locator("button", { hasText: "고정" }).click();
    await waitText(page.locator("#backups-list td"), "자동 백업 · 고정");
  });

  assert.deepEqual(calls.filter((c) => c.action === "pageerror"), []);
  await page.close();
});

/** A day of one point a minute ending now: a stop of two hours, then a lag building up. */
function dayOfHistory() {
  const now = Date.now();
  const h = { at: [], tickMs: [], memoryMb: [], players: [] };
  for (let m = 24 * 60; m >= 0; m--) {
    if (m > 600 && m < 720) continue;
    const lag = m < 90 ? (90 - m) * 0.6 : 0;
    h.at.push(now - m * 60000);
    h.tickMs.push(m === 300 ? null : Math.round((4 + 3 * Math.sin(m / 40) + lag) * 10) / 10);
    h.memoryMb.push(1400 + Math.round(300 * Math.sin(m / 200)) + (m < 90 ? 500 : 0));
    h.players.push(Math.max(0, Math.round(3 + 3 * Math.sin(m / 120))));
  }
  return h;
}

test("care over days: the last day's graphs, the schedule and the notices, at the window's size and its smallest", { timeout: 120000 }, async () => {
  const page = await openPage();
  const nav = (name) => page.locator(`#nav button[data-page="${name}"]`).click();
  const info = banner(page, "info");
  const id = (await call("state")).servers.find((s) => s.name === "우리들의 야생 서버").id;
  await call("select", { id });
  hooks.history = dayOfHistory();
  try {
    await nav("players");
    await page.locator("#history-charts canvas").nth(2).waitFor();
    assert.equal(await page.locator("#history-words").textContent(), "틱당 58ms: 게임이 느려지고 있습니다 (50ms 이하가 정상)");
    assert.deepEqual(await page.locator(".history-chart h3").allTextContents(), ["틱 시간 (ms)", "메모리", "접속 인원"]);
    await page.locator("#history-card").scrollIntoViewIfNeeded();
    await shot(page, "20-history");
    await page.setViewportSize({ width: 980, height: 620 });
    await page.waitForFunction(() => document.querySelector("#history-charts canvas").getBoundingClientRect().right <= document.querySelector("#history-card").getBoundingClientRect().right);
    await page.locator("#history-card").scrollIntoViewIfNeeded();
    await shot(page, "20b-history-small");
  } finally {
    hooks.history = null;
  }

  await nav("settings");
  await page.locator("#care-schedule-form").scrollIntoViewIfNeeded();
  assert.ok(await page.locator("#restart-details").isHidden(), "nothing but the choice while restarts are off");
  await page.locator("#restart-mode").selectOption("daily");
  await page.locator("#restart-at").fill("04:30");
  await page.locator("#restart-skip").check();
  await page.locator("#schedule-command-add").click();
  await page.locator('#schedule-commands input[aria-label="예약 명령"]').fill("/stop");
  await page.locator("#care-schedule-save").click();
  await waitText(banner(page, "error"), "서버를 끄는 명령은 예약할 수 없습니다. 예약 재시작을 쓰세요.");
  await page.locator('#schedule-commands input[aria-label="예약 명령"]').fill("/save-all");
  await page.locator('#schedule-commands input[aria-label="명령 간격(분)"]').fill("45");
  await page.locator("#care-schedule-save").click();
  await waitText(info, "예약 재시작·명령을 저장했습니다.");
  const plan = await call("serverSchedule", { id });
  assert.deepEqual(
    { mode: plan.restart.mode, at: plan.restart.at, skip: plan.restart.skipWhenPlayers, commands: plan.commands },
    { mode: "daily", at: "04:30", skip: true, commands: [{ command: "save-all", mode: "every", at: "04:00", everyMinutes: 45 }] },
  );
  assert.equal(await page.locator("#restart-warning-0").inputValue(), "서버가 10분 뒤 다시 시작됩니다.");
  await page.locator("#care-hang-minutes").fill("8");
  await page.locator("#care-hang-save").click();
  await waitText(info, "8분 동안 대답이 없으면 '응답 없음'으로 봅니다.");
  assert.equal((await call("state")).servers.find((s) => s.id === id).hangMinutes, 8);
  await page.locator("#care-schedule-form").scrollIntoViewIfNeeded();
  await shot(page, "21-schedule-small");
  await page.locator("#care-schedule-save").scrollIntoViewIfNeeded();
  await shot(page, "21c-schedule-commands-small");
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.locator("#care-schedule-form").scrollIntoViewIfNeeded();
  await shot(page, "21b-schedule");

  // Notices: the address is kept sealed and never comes back to the page. Nothing is sent:
  // the posts themselves go to a local fixture in the module's own test.
  await nav("servers");
  await page.locator("#notice-events tr").nth(5).waitFor();
  await page.locator("#webhook-address").fill("https://discord.com.evil.example/api/webhooks/112233445566778899/" + "t".repeat(68));
  await page.locator("#webhook-save").click();
  await waitText(banner(page, "error"), "디스코드 웹후크 주소(https://discord.com/api/webhooks/...)만 쓸 수 있습니다.");
  const token = "Zq8v3-T0kEn_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  await page.locator("#webhook-address").fill(`https://discord.com/api/webhooks/112233445566778899/${token}`);
  await page.locator("#webhook-save").click();
  await waitText(info, "디스코드 웹후크 주소를 암호화해 저장했습니다.");
  assert.equal(await page.locator("#webhook-address").inputValue(), "");
  assert.equal(await page.locator("#webhook-current").textContent(), "저장된 주소: discord.com/api/webhooks/…8899/(숨김)");
  assert.ok(!(await page.content()).includes(token));
  await page.getByLabel("서버가 꺼짐: 디스코드").uncheck();
  await page.getByLabel("서버가 꺼짐: 디스코드").isChecked().then((on) => assert.equal(on, false));
  assert.equal((await call("notices")).discord.stopped, false);
  await page.locator("#notices-card").scrollIntoViewIfNeeded();
  await shot(page, "22-notices");
  await page.setViewportSize({ width: 980, height: 620 });
  await page.locator("#notices-card").scrollIntoViewIfNeeded();
  await shot(page, "22b-notices-small");
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.locator("#webhook-forget").click();
  await waitText(info, "디스코드 웹후크 주소를 지웠습니다.");
  assert.equal((await call("notices")).webhook, "");
  assert.deepEqual(calls.filter((c) => c.action === "pageerror"), []);
  await page.close();
});

test("a start on a port another server runs on offers a free port or to stop that server; a port that did not open again shows on the card", { timeout: 120000 }, async (t) => {
  const fakes = require("./fakes/control");
  const page = await openPage();
  await page.setViewportSize({ width: 980, height: 620 });
  const running = async (/** @type {string} */ id) => {
    for (let i = 0; i < 300 && (await call("state")).servers.find((x) => x.id === id).status !== "running"; i++) await new Promise((r) => setTimeout(r, 50));
  };
  const made = async (/** @type {string} */ name) => {
    const r = await call("createServer", { name, software: "vanilla", gameVersion: "1.20.1", memoryMb: 1024 });
    await call("acceptEula", { id: r.id });
    return r.id;
  };
  const holder = await made("먼저 켠 서버");
  const guest = await made("나중 서버");
  const port = (await call("state")).servers.find((x) => x.id === holder).port;
  await call("saveProperties", { id: guest, values: { "server-port": port } });
  await call("start", { id: holder });
  await running(holder);
  const card = page.locator(".server-card", { hasText: "나중 서버" });

  await t.test("the choice names the holder and the free port", async () => {
    await card.locator("button", { hasText: "시작" }).click();
    await page.locator("#modal-alt").waitFor();
    const taken = new Set((await call("state")).servers.filter((x) => x.id !== guest).map((x) => x.port));
    const text = await page.locator("#modal-text").textContent();
    const free = Number(/비어 있는 (\d+)번/.exec(text)?.[1]);
    assert.ok(free && !taken.has(free), text);
    assert.equal(text, `'먼저 켠 서버' 서버가 이미 포트 ${port}번을 쓰고 있어 '나중 서버' 서버를 시작하지 않았습니다.\n'먼저 켠 서버' 서버를 끄거나, 이 서버의 포트를 비어 있는 ${free}번으로 바꿔 시작할 수 있습니다.`);
    assert.deepEqual(await page.locator("#modal .actions button:visible").allTextContents(), ["취소", "'먼저 켠 서버' 끄고 시작", `포트를 ${free}번으로 바꾸고 시작`]);
    await shot(page, "11-port-clash-980x620");
    await page.locator("#modal-ok").click();
    await running(guest);
    const s = (await call("state")).servers;
    assert.deepEqual([s.find((x) => x.id === guest).port, s.find((x) => x.id === holder).status], [free, "running"]);
  });

  await t.test("stopping the holder instead", async () => {
    await call("stop", { id: guest });
    await call("saveProperties", { id: guest, values: { "server-port": port } });
    await page.locator('#nav button[data-page="servers"]').click();
    await card.locator("button", { hasText: "시작" }).click();
    await page.locator("#modal-alt").click();
    await running(guest);
    assert.equal((await call("state")).servers.find((x) => x.id === holder).status, "stopped");
  });

  await t.test("the card says the port did not open again", async () => {
    await call("openPort", { id: guest, approved: true });
    await call("stop", { id: guest });
    fakes.network.createPortMapper = () => ({ start: async () => { throw new Error("공유기가 포트를 열어 주지 않았습니다 (PCP: 응답 없음)."); }, stop: async () => {}, on() {} });
    try {
      await call("start", { id: guest });
      await page.locator('#nav button[data-page="servers"]').click();
      await card.locator(".warnbox", { hasText: "포트를 다시 열지 못해" }).waitFor({ timeout: 20000 });
      await shot(page, "12-port-not-reopened-980x620");
    } finally {
      fakes.reset();
    }
  });
  await t.test("with the server stopped, closing the port still stops it from opening at the next start", async () => {
    await call("stop", { id: guest });
    await call("select", { id: guest });
    await page.locator('#nav button[data-page="network"]').click();
    await page.locator("#status-badge").filter({ hasText: "꺼짐" }).waitFor();
    await page.locator("#net-close:enabled").waitFor();
    await shot(page, "13-network-stopped-980x620");
    await page.locator("#net-close").click();
    await banner(page, "info").filter({ hasText: "서버를 다시 시작해도 포트를 열지 않습니다." }).waitFor();
    assert.equal((await call("network", { id: guest })).reopensAtStart, false);
    await page.locator("#net-close:disabled").waitFor();
  });
  await call("stop", { id: guest });
  assert.deepEqual(calls.filter((c) => c.action === "pageerror"), []);
  await page.close();
});

test("the first hour: create, with the Java it needs fetched alongside, start, open the port, copy the address", { timeout: 120000 }, async () => {
  // Java 21 runs 1.21.4; until now only Java 17 is installed. The fetched java.exe runs the machine's java.
  const { java } = installFakeJava(tempDir("wb-java17-"));
  distributor = await startDistributor({ javaExe: { 21: `#!/bin/sh\nexec '${java}' "$@"\n` }, archiveDelayMs: 3000 });
  w.reroute((host) => (host === "api.adoptium.net" || host === "github.com" ? distributor : publishers));
  await w.grant(["clipboard-read", "clipboard-write"]);
  const page = await openPage();
  await page.locator('#nav button[data-page="create"]').click();
  await page.locator("#create-name").fill("처음 서버");
  await waitText(page.locator("#create-version option"), "1.21.4 (최신)");
  await page.locator("#create-version").selectOption("1.21.4");
  await page.locator("#create-submit").click();
  // The Java it needs comes with it, its progress beside the jar's.
  await waitText(page.locator("#create-java-progress-text"), "Java 21 런타임");
  assert.ok(await page.locator("#create-progress").isVisible());
  await waitText(banner(page, "info"), "'처음 서버' 서버를 만들었습니다");
  const s = (await call("state")).servers.find((x) => x.name === "처음 서버");
  assert.equal(s.javaMissing, null, "the Java the server needs came with it");
  assert.match(s.java, /java[\\/]21[\\/]bin[\\/]java\.exe$/);
  assert.ok(distributor.hits.some((h) => h.startsWith("api.adoptium.net/v3/assets/latest/21/")), "Java 21 asked of the distributor");
  // Windows runs an .exe as it is; here the unpacked script needs the bit a zip does not carry.
  fs.chmodSync(s.java, 0o755);
  await page.locator(".server-card", { hasText: "처음 서버" }).locator("button", { hasText: "시작" }).click();
  await page.locator("#modal-ok").click();
  await waitText(page.locator("#status-badge"), "실행 중");
  await page.locator('#nav button[data-page="network"]').click();
  await page.locator("#net-open").click();
  await page.locator("#modal-ok").click();
  await waitText(page.locator("#share-address"), "203.0.113.7");
  await page.locator("#share-copy").click();
  await waitText(banner(page, "info"), "주소를 복사했습니다");
  const shown = await page.locator("#share-address").textContent();
  assert.match(shown, /^203\.0\.113\.7(:\d+)?$/);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), shown);
  await call("stop", { id: s.id });
  assert.deepEqual(calls.filter((c) => c.action === "pageerror"), []);
  await page.close();
});

test("a crash shows as a countdown with 재시작 취소, then as what happened, until dismissed", { timeout: 60000 }, async () => {
  const s = (await call("state")).servers.find((x) => x.name === "처음 서버");
  await call("select", { id: s.id });
  await call("start", { id: s.id });
  const page = await openPage();
  await page.locator("#page-sub").filter({ hasText: "처음 서버" }).waitFor();
  main.limits.crashRestartDelayMs = 60000;
  await page.locator('#nav button[data-page="players"]').click();
  await page.locator("#status-badge").filter({ hasText: "실행 중" }).waitFor();
  await call("command", { id: s.id, text: "crash" });
  await page.locator("#status-badge").filter({ hasText: "재시작 대기" }).waitFor();
  assert.match(await page.locator("#server-alert-text").textContent(), /^서버가 예기치 않게 꺼졌습니다\. (60|59|58)초 뒤 다시 시작합니다\.$/);
  assert.ok(await page.locator("#btn-start").isHidden(), "no 시작 beside the countdown");
  await shots(page, "12-crash-countdown");
  await page.locator("#btn-cancel-restart").click();
  await banner(page, "server-alert").filter({ hasText: "예기치 않게 꺼졌습니다. 까닭은 콘솔 기록에서" }).waitFor();
  assert.equal(await page.locator("#status-badge").textContent(), "꺼짐");
  await page.locator("#btn-start").waitFor();
  await page.locator("#server-alert-close").click();
  await page.locator("#server-alert").waitFor({ state: "hidden" });
  main.limits.crashRestartDelayMs = 5000;
  await page.close();
});

test("the console follows its output, also after a visit to another page, unless the user scrolled up", { timeout: 60000 }, async () => {
  const page = await openPage();
  const log = page.locator("#console-log");
  // Lines are drawn at the next frames; each push waits until they are.
  const push = async (n, tag) => {
    await page.evaluate(([n, tag]) => { for (let i = 0; i < n; i++) /** @type {any} */ (window).__wbLog(`[12:00:00] [Server thread/INFO]: ${tag} ${i}`); }, [n, tag]);
    await log.filter({ hasText: `${tag} ${n - 1}` }).waitFor({ state: "attached" });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  };
  const atBottom = () => log.evaluate((e) => e.scrollTop + e.clientHeight >= e.scrollHeight - 2);
  await page.locator('#nav button[data-page="console"]').click();
  await push(200, "first");
  assert.ok(await atBottom());
  await page.locator('#nav button[data-page="files"]').click();
  await push(50, "while away");
  await page.locator('#nav button[data-page="console"]').click();
  assert.ok(await atBottom(), "back at the newest line after a visit elsewhere");
  assert.ok(await page.locator("#console-bottom").isHidden());
  await log.evaluate((e) => e.scrollTo(0, 0));
  await page.locator("#console-bottom").waitFor();
  await push(20, "reading");
  assert.equal(await log.evaluate((e) => e.scrollTop), 0, "stays where the user reads");
  await shots(page, "13-console-scrolled-up");
  await page.locator("#console-bottom").click();
  assert.ok(await atBottom());
  await push(5, "after");
  assert.ok(await atBottom());
  await page.close();
});

test("opening the port: working shown for its whole length, steps by hand when the router says no, no green above CGNAT", { timeout: 90000 }, async () => {
  const s = (await call("state")).servers.find((x) => x.name === "처음 서버");
  await call("select", { id: s.id });
  if ((await call("state")).servers.find((x) => x.id === s.id).status === "stopped") await call("start", { id: s.id });
  const page = await openPage();
  await page.locator("#page-sub").filter({ hasText: "처음 서버" }).waitFor();
  await page.locator('#nav button[data-page="network"]').click();
  await page.locator("#status-badge").filter({ hasText: "실행 중" }).waitFor();
  const open = async () => {
    await page.locator("#net-open:enabled").click();
    await page.locator("#modal-ok").click();
  };
  try {
    // A router that takes its time, then refuses every way in.
    fakeNetwork.network.createPortMapper = () => ({
      start: () => new Promise((_, reject) => setTimeout(() => reject(new Error("공유기(192.0.2.1)에 연결하지 못했습니다: send EHOSTUNREACH 192.0.2.1:5351")), 2600)),
      stop: async () => {},
      on() {},
    });
    await open();
    await page.locator("#net-working").waitFor();
    // Longer than one refresh: the buttons stay held.
    await new Promise((r) => setTimeout(r, 2200));
    assert.deepEqual([await page.locator("#net-open").isDisabled(), await page.locator("#net-close").isDisabled(), await page.locator("#net-working").isVisible()], [true, true, true]);
    await banner(page, "error").filter({ hasText: "포트를 자동으로 열지 못했습니다" }).waitFor({ timeout: 30000 });
    await page.locator("#net-working").waitFor({ state: "hidden" });
    await page.locator("#net-open:enabled").waitFor();
    const manual = await page.locator("#net-manual").innerText();
    for (const part of ["http://192.0.2.1", "192.0.2.10", "TCP", `외부 포트\n${s.port}`, `내부 포트\n${s.port}`]) assert.ok(manual.includes(part), `${part} in: ${manual}`);
    const table = await page.locator(".net-table").innerText();
    assert.ok(!/E[A-Z]{4,}/.test(table), `no error codes: ${table}`);
    assert.match(table, /공유기에 자동으로 열기 \(PCP·NAT-PMP\)\s+안 됨\s+공유기\(192\.0\.2\.1\)에 연결하지 못했습니다: 공유기에 닿지 않습니다/);
    assert.match(table, /IPv6로 바로 들어오기\s+해당 없음/);
    await shots(page, "14-port-by-hand");

    // The router maps the port, but the provider shares one address among many (CGNAT).
    fakeNetwork.reset();
    fakeNetwork.network.createPortMapper = () => ({ start: async () => ({ method: "pcp", externalAddress: "100.64.3.4", externalPort: s.port, lifetime: 120 }), stop: async () => {}, on() {} });
    await open();
    await banner(page, "error").filter({ hasText: "이 인터넷 연결로는 밖에서 들어올 수 없습니다" }).waitFor({ timeout: 30000 });
    assert.ok(await banner(page, "info").isHidden(), "no green banner");
    assert.match(await page.locator("#net-note").textContent(), /CGNAT/);
    assert.ok(await page.locator("#net-manual").isHidden(), "the router's settings cannot help here");
  } finally {
    fakeNetwork.reset();
    await call("closePort", { id: s.id });
  }
  await page.close();
});

test("기존 서버 폴더 가져오기 brings in a folder made elsewhere, and says why it will not take one twice", { timeout: 60000 }, async () => {
  const page = await openPage();
  const folder = path.join(tempDir("wb-made-by-hand-"), "손으로 만든 서버");
  fs.mkdirSync(folder);
  fs.copyFileSync(installFakeJava(tempDir("wb-java17-")).jar, path.join(folder, "minecraft_server.1.20.1.jar"));
  fs.writeFileSync(path.join(folder, "server.properties"), "server-port=25590\n");
  control.nextOpenDialog = { canceled: false, filePaths: [folder] };
  await page.locator('#nav button[data-page="servers"]').click();
  // The empty list offers it in its invitation, a list in its tools.
  await page.locator("#import-server:visible, #empty-import:visible").click();
  await banner(page, "info").filter({ hasText: "'손으로 만든 서버' 서버를 목록에 넣었습니다" }).waitFor();
  const card = page.locator(".server-card", { hasText: "손으로 만든 서버" });
  await card.filter({ hasText: "공식 서버 1.20.1" }).filter({ hasText: "포트 25590" }).waitFor();
  await shots(page, "15-imported");
  await page.locator("#import-server").click();
  await banner(page, "error").filter({ hasText: "이 폴더는 이미 목록의 '손으로 만든 서버' 서버가 쓰고 있습니다." }).waitFor();
  control.nextOpenDialog = { canceled: true, filePaths: [] };
  await page.close();
});

test("players page while stopped: the game's lists, changed in its files, the empty whitelist warned of, bans undone", { timeout: 60000 }, async () => {
  const s = (await call("state")).servers.find((x) => x.name === "손으로 만든 서버");
  // Without account checks the ids come from the names, so no account service is asked.
  fs.writeFileSync(path.join(s.folder, "server.properties"), "server-port=25590\nonline-mode=false\nwhite-list=false\n");
  await call("select", { id: s.id });
  const page = await openPage();
  await page.locator("#page-sub").filter({ hasText: "손으로 만든 서버" }).waitFor();
  await page.locator('#nav button[data-page="players"]').click();
  await page.locator("#whitelist-list").filter({ hasText: "아직 아무도 없습니다." }).waitFor();
  await page.locator("#whitelist-on").check();
  assert.match(await page.locator("#modal-text").textContent(), /화이트리스트에 아무도 없습니다/);
  await page.locator("#modal-cancel").click();
  assert.equal(await page.locator("#whitelist-on").isChecked(), false);
  assert.match(fs.readFileSync(path.join(s.folder, "server.properties"), "latin1"), /^white-list=false$/m);
  for (const command of ["whitelistAdd", "ban"]) {
    await page.locator("#player-name").fill("Steve");
    await page.locator(`#player-form button[data-command="${command}"]`).click();
    await page.locator("#modal-ok").click();
  }
  await page.locator("#bans-list").filter({ hasText: "Steve" }).waitFor();
  await page.locator("#whitelist-list").filter({ hasText: "Steve" }).waitFor();
  assert.deepEqual(JSON.parse(fs.readFileSync(path.join(s.folder, "whitelist.json"), "utf8")), [{ uuid: "5627dd98-e6be-3c21-b8a8-e92344183641", name: "Steve" }]);
  await page.locator("#whitelist-on").check();
  await banner(page, "info").filter({ hasText: "화이트리스트를 켰습니다." }).waitFor();
  assert.match(fs.readFileSync(path.join(s.folder, "server.properties"), "latin1"), /^white-list=true$/m);
  await shots(page, "16-players-lists");
  await page.locator("#bans-list tr", { hasText: "Steve" }).locator("button", { hasText: "차단 풀기" }).click();
  await page.locator("#modal-ok").click();
  await page.locator("#bans-list").filter({ hasText: "차단한 사람이 없습니다." }).waitFor();
  assert.deepEqual(JSON.parse(fs.readFileSync(path.join(s.folder, "banned-players.json"), "utf8")), []);
  assert.deepEqual(calls.filter((c) => c.action === "pageerror"), []);
  await page.close();
});

test("startupReady is sent once, and only after a state fetch succeeded", { timeout: 60000 }, async () => {
  calls.length = 0;
  w.hooks.failState = 1;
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
    // The page sets its next refresh once the last answer is in; the clock moves on only then.
    await until(`answer ${i + 2}`, () => count("state answered") === i + 1);
    // The page draws from that answer before it sets its next tick.
    await new Promise((r) => setTimeout(r, 200));
    await page.clock.runFor(2000);
    await until(`refresh ${i + 3}`, () => count("state") === i + 3);
  }
  assert.equal(count("startupReady"), 1, "sent once per loaded page");
  await page.reload();
  await until("ready again after a reload", () => count("startupReady") === 2);
  await page.close();
});

test("a sleeping server's card says 잠자는 중 with 시작 and 중지, and a woken one names who woke it", { timeout: 120000 }, async () => {
  const client = require("./lib/game-client");
  const state = async (/** @type {string} */ id) => (await call("state")).servers.find((/** @type {any} */ x) => x.id === id);
  const until = async (/** @type {string} */ id, /** @type {string} */ status) => {
    for (let i = 0; i < 400 && (await state(id)).status !== status; i++) await new Promise((r) => setTimeout(r, 50));
    assert.equal((await state(id)).status, status);
  };
  // Answered once for every server; run alone, this test is the first to start one.
  await call("setRemoteConsoleConsent", { on: true });
  const r = await call("createServer", { name: "잠꾸러기 서버", software: "vanilla", gameVersion: "1.20.1", memoryMb: 1024 });
  await call("acceptEula", { id: r.id });
  await call("updateServer", { id: r.id, sleepAfterMin: 1 });
  await call("select", { id: r.id });
  const port = (await state(r.id)).port;
  // A minute of nobody online passes in a moment here.
  Object.assign(main.limits, { sleepCheckMs: 100, sleepMinuteMs: 500 });
  const asleep = async () => {
    await call("start", { id: r.id });
    await until(r.id, "sleeping");
  };
  const page = await openPage();
  try {
    await asleep();
    const card = page.locator(".server-card", { hasText: "잠꾸러기 서버" });
    await page.locator('#nav button[data-page="servers"]').click();
    await card.locator(".badge", { hasText: "잠자는 중" }).waitFor();
    await card.locator(".meta", { hasText: "아무도 없어 잠들었습니다." }).waitFor();
    assert.deepEqual(await card.locator(".row button", { hasText: /^(시작|중지)$/ }).allTextContents(), ["시작", "중지"]);
    await page.locator("#status-badge").filter({ hasText: "잠자는 중" }).waitFor();
    assert.ok((await page.locator("#btn-start").isVisible()) && (await page.locator("#btn-stop").isVisible()), "the header offers both too");
    await shots(page, "30-server-sleeping");

    // A friend's join wakes it; the card says who, for as long as the wake lasts.
    main.limits.sleepMinuteMs = 60 * 60 * 1000;
    assert.equal((await client.tryLogin(port, "Steve"))?.text, "서버를 켜는 중입니다. 30초쯤 뒤에 다시 접속하세요.");
    await until(r.id, "running");
    await card.locator(".meta", { hasText: "Steve(127.0.0.1) 님이 접속하려고 해서 깨어났습니다." }).waitFor();
    await shots(page, "31-server-woken");
    await call("stop", { id: r.id });
    await until(r.id, "stopped");
    await card.locator(".meta", { hasText: "깨어났습니다" }).waitFor({ state: "detached" });

    // 중지 on the card ends the sleep: the server stays off and its port is given back.
    main.limits.sleepMinuteMs = 500;
    await asleep();
    await card.locator("button", { hasText: "중지" }).click();
    await card.locator(".badge", { hasText: "꺼짐" }).waitFor();
    await assert.rejects(client.queryStatus(port));

    await page.locator('#nav button[data-page="settings"]').click();
    assert.equal(await page.locator("#care-sleep-after").inputValue(), "1", "minutes set outside the offered ones are shown as set");
    await page.locator("#care-sleep-after").selectOption("0");
    await banner(page, "info").filter({ hasText: "서버를 재우지 않습니다." }).waitFor();
    assert.equal((await state(r.id)).sleepAfterMin, 0);
    for (const [width, height, name] of [[1280, 800, "32-settings-sleep"], [980, 620, "32-settings-sleep-980x620"]]) {
      await page.setViewportSize({ width, height });
      await page.locator("#care-sleep-after").scrollIntoViewIfNeeded();
      await shot(page, name);
    }
    await page.setViewportSize({ width: 1280, height: 800 });
  } finally {
    Object.assign(main.limits, { sleepCheckMs: 60000, sleepMinuteMs: 60000 });
    await page.close();
  }
  assert.deepEqual(calls.filter((c) => c.action === "pageerror"), []);
});

test("a start that fails after a mod change offers the mods kept before it on the server's pages, and the one button puts them back", { timeout: 120000 }, async () => {
  const { waitFor } = require("./lib/wait-for");
  const fsx = require("node:fs");
  const pathx = require("node:path");
  const r = await call("createServer", { name: "모드 되돌리기", software: "fabric", gameVersion: "1.20.1", loaderVersion: "0.16.10", memoryMb: 1024 });
  const server = async () => (await call("state")).servers.find((/** @type {any} */ s) => s.id === r.id);
  await call("acceptEula", { id: r.id });
  await call("select", { id: r.id });

  // The loader's version changes from the settings page, the current ones chosen to begin with.
  const settings = await openPage();
  await settings.locator('#nav button[data-page="settings"]').click();
  await waitText(settings.locator("#version-loader option"), "0.16.10 (최신)");
  assert.deepEqual([await settings.locator("#version-select").inputValue(), await settings.locator("#version-loader").inputValue()], ["1.20.1", "0.16.10"]);
  assert.ok(await settings.locator("#version-software-field").isHidden(), "a loader server's software is not switched here");
  await waitText(settings.locator("#version-hint"), "모드, 플러그인, 설정 파일을 보관해 두므로");
  await settings.locator("#version-loader").selectOption("0.16.9");
  await settings.locator("#version-form").scrollIntoViewIfNeeded();
  await shots(settings, "settings-loader-version");
  const before = calls.length;
  await settings.locator("#version-change").click();
  await waitText(settings.locator("#modal-text"), "Fabric 1.20.1 (로더 0.16.10) → Fabric 1.20.1 (로더 0.16.9)");
  await settings.locator("#modal-ok").click();
  await waitText(banner(settings, "info"), "버전을 바꿨습니다. 바꾸기 전 모드 구성은 보관해 두었습니다.");
  assert.deepEqual(calls.slice(before).filter((c) => c.action === "changeVersion").map((c) => c.value), [{ id: r.id, software: "fabric", gameVersion: "1.20.1", loaderVersion: "0.16.9" }]);
  assert.equal((await server()).loaderVersion, "0.16.9");
  await waitText(settings.locator("#version-current"), "Fabric 1.20.1 (로더 0.16.9)");
  await settings.close();

  fsx.mkdirSync(pathx.join(r.folder, "mods"), { recursive: true });
  fsx.writeFileSync(pathx.join(r.folder, "mods", "Broken-crashes.jar"), "broken");
  await call("setRemoteConsoleConsent", { on: false });
  await call("start", { id: r.id });
  await waitFor("the offer", async () => (await server()).undoOffer?.suspects.length);

  const page = await openPage();
  await page.locator('#nav button[data-page="console"]').click();
  const text = banner(page, "server-alert");
  await text.filter({ hasText: "충돌 보고서가 가리키는 모드: Broken" }).waitFor();
  await shots(page, "mod-undo-offer");
  await page.locator('#nav button[data-page="servers"]').click();
  await page.locator(".server-card", { hasText: "모드 되돌리기" }).filter({ hasText: "Broken" }).waitFor();
  await shots(page, "mod-undo-offer-card");
  await page.locator('#nav button[data-page="console"]').click();
  await page.locator("#server-alert-act", { hasText: "이전 모드 구성으로 되돌리기" }).click();
  await banner(page, "info").filter({ hasText: "모드 구성을 바꾸기 전" }).waitFor();
  assert.ok(!fsx.existsSync(pathx.join(r.folder, "mods")), "the mods folder the set did not have is gone");
  await page.locator("#server-alert").waitFor({ state: "hidden" });

  await page.locator('#nav button[data-page="create"]').click();
  await page.locator("#modpack-query").fill("pack");
  await page.keyboard.press("Enter");
  await page.locator("#modpack-results tr", { hasText: "Friends Pack" }).filter({ hasText: "1.20.1 · Fabric" }).waitFor();
  await page.locator("#modpack-card").scrollIntoViewIfNeeded();
  await shots(page, "create-with-modpack");
  await page.close();
  await call("removeServer", { id: r.id });
});
