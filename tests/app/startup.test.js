"use strict";

// The app's side of the start-up handshake with the updater, run against the Electron stand-in.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir, runApp } = require("./lib/run-app");

const CAPTION = "Wrenbarrow 시작 오류";

function markerIn(dir = tempDir("wb-log-")) {
  return path.join(dir, "startup-marker.txt");
}
const boxes = (r) => r.events.filter((e) => e.type === "error-box");
const done = (r) => r.events.some((e) => e.type === "driver-done");

test("a normal start reports exactly READY, a line feed and the version", async () => {
  const marker = markerIn();
  const r = await runApp({ scenario: "normal", marker });
  assert.ok(done(r), r.stderr);
  assert.deepEqual(r.marker, Buffer.from("READY\n0.27.0", "utf8"));
  assert.equal(r.marker.length, 12);
  assert.deepEqual(boxes(r), []);
  const created = r.events.find((e) => e.type === "window-created");
  assert.equal(created.webPreferences.contextIsolation, true);
  assert.equal(created.webPreferences.nodeIntegration, false);
  assert.equal(created.webPreferences.sandbox, true);
  assert.equal(path.basename(created.webPreferences.preload), "preload.js");
  assert.ok(r.events.some((e) => e.type === "tray-created"), "tray icon created even without tray.png");
});

test("the window is visible before READY, also past a launcher's hide override", async (t) => {
  // How many shows the launcher's show command takes, and the shows the app then makes.
  const cases = [
    [0, [true]],
    [1, [false, true]],
    [2, [false, false, true]],
  ];
  for (const [swallowed, visibility] of cases) {
    await t.test(`${swallowed} show(s) taken by the override`, async () => {
      const marker = markerIn();
      const r = await runApp({ scenario: "normal", marker, env: { WB_SWALLOWED_SHOWS: String(swallowed) } });
      assert.ok(done(r), r.stderr);
      const shows = r.events.filter((e) => e.type === "window-show");
      assert.deepEqual(shows.map((e) => e.visible), visibility);
      assert.equal(shows[shows.length - 1].marker, null, "READY is written only after the window became visible");
      assert.equal(r.marker.toString(), "READY\n0.27.0");
    });
  }
});

test("started at sign-in: the window stays in the tray and the chosen servers start", async () => {
  const { makeAppDir } = require("./lib/run-app");
  const dirs = makeAppDir();
  const folder = (name) => {
    const f = path.join(dirs.root, "Documents", "Wrenbarrow", name);
    fs.mkdirSync(f, { recursive: true });
    fs.writeFileSync(path.join(f, "server.jar"), "");
    return f;
  };
  const servers = [
    { id: "chosen", name: "함께 켤 서버", folder: folder("a"), gameVersion: "1.20.1", autoStart: true },
    { id: "other", name: "그냥 서버", folder: folder("b"), gameVersion: "1.20.1" },
  ];
  fs.mkdirSync(path.join(dirs.root, "userData"), { recursive: true });
  fs.writeFileSync(path.join(dirs.root, "userData", "settings.json"), JSON.stringify({ servers }));
  const r = await runApp({ scenario: "normal", args: ["--signed-in"], root: dirs.root, app: dirs.app });
  assert.ok(done(r), r.stderr);
  assert.deepEqual(r.events.filter((e) => e.type === "window-show"), [], "hidden in the tray");
  // Without the EULA accepted the chosen server cannot start; a Windows notification says so, and only for that one.
  const notices = r.events.filter((e) => e.type === "notification" || e.type === "tray-balloon");
  assert.deepEqual(notices.map((e) => e.type), ["notification"]);
  assert.equal(notices[0].title, "'함께 켤 서버' 서버를 시작하지 못했습니다");
  assert.match(notices[0].body, /EULA/);
  const shown = await runApp({ scenario: "normal", root: dirs.root, app: dirs.app });
  assert.equal(shown.events.filter((e) => e.type === "window-show").length, 1, "a start by the user shows the window");
});

test("the version comes from the program, not from package.json", async () => {
  const { makeAppDir } = require("./lib/run-app");
  const dirs = makeAppDir();
  const pkg = JSON.parse(fs.readFileSync(path.join(dirs.app, "package.json"), "utf8"));
  fs.writeFileSync(path.join(dirs.app, "package.json"), JSON.stringify({ ...pkg, version: "9.9.9" }));
  const marker = markerIn();
  const r = await runApp({ scenario: "normal", marker, ...dirs });
  assert.equal(r.marker.toString(), "READY\n0.27.0");
});

test("a long stack is cut to 2000 UTF-16 code units", async (t) => {
  const pair = "\u{1F600}"; // two code units
  const cases = [
    { name: "2001 ASCII units", stack: "E".repeat(2001), expect: "E".repeat(2000) },
    { name: "exactly 2000 units stays whole", stack: "F".repeat(2000), expect: "F".repeat(2000) },
    { name: "a pair ending at unit 2000 is kept", stack: "a".repeat(1998) + pair + "b", expect: "a".repeat(1998) + pair },
    { name: "a pair across the boundary is not split", stack: "a".repeat(1999) + pair, expect: "a".repeat(1999) },
    { name: "Korean text counts one unit a syllable", stack: "가".repeat(2001), expect: "가".repeat(2000) },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const dir = tempDir("wb-log-");
      const stackFile = path.join(dir, "stack.txt");
      fs.writeFileSync(stackFile, c.stack);
      const marker = markerIn(dir);
      const r = await runApp({ scenario: "throw", marker, env: { WB_STACK_FILE: stackFile } });
      assert.ok(done(r), r.stderr);
      const expected = Buffer.from("ERROR\n" + c.expect, "utf8");
      assert.ok(r.marker.equals(expected), `got ${r.marker.length} bytes, expected ${expected.length}`);
      assert.ok(!r.marker.includes(Buffer.from([0xef, 0xbf, 0xbd])), "no replacement character");
    });
  }
});

test("started without the variable: no file is written, the error box still shows", async (t) => {
  for (const scenario of ["throw", "throw-early"]) {
    await t.test(scenario, async () => {
      const dir = tempDir("wb-log-");
      const r = await runApp({ scenario, marker: null, env: { WB_MESSAGE: "설정 실패" } });
      assert.deepEqual(fs.readdirSync(dir), []);
      assert.ok(!fs.readdirSync(r.root).some((n) => /marker/i.test(n)));
      assert.deepEqual(boxes(r).map((b) => [b.title, b.content]), [[CAPTION, "설정 실패"]]);
    });
  }
});

test("each kind of failure writes ERROR and shows the error box", async (t) => {
  const stackOf = (m) => (s) => s.startsWith(`Error: ${m}\n`) && /\n\s+at /.test(s);
  const cases = [
    { name: "uncaught exception", scenario: "throw", msg: "잡히지 않은 예외", detail: stackOf("잡히지 않은 예외"), box: "잡히지 않은 예외" },
    { name: "uncaught non-Error value", scenario: "throw-text", msg: "문자열 예외", detail: (s) => s === "문자열 예외", box: "문자열 예외" },
    { name: "unhandled rejection", scenario: "reject", msg: "처리 안 된 거부", detail: stackOf("처리 안 된 거부"), box: "처리 안 된 거부" },
    { name: "unhandled rejection with text", scenario: "reject-text", msg: "거부 글자", detail: (s) => s === "거부 글자", box: "거부 글자" },
    { name: "window creation fails", scenario: "window-fails", msg: "창 실패", detail: stackOf("창 실패"), box: "창 실패", exit: 1 },
    { name: "tray icon fails", scenario: "tray-fails", msg: "트레이 실패", detail: stackOf("트레이 실패"), box: "트레이 실패", exit: 1 },
    { name: "preload fails", scenario: "load-only", appOptions: { preload: false }, detail: (s) => s.includes("ENOENT") && s.includes("preload.js"), box: /ENOENT/ },
    { name: "render process gone", scenario: "render-gone", detail: (s) => s === "화면 프로세스 종료: crashed", box: "화면 프로세스 종료: crashed" },
    { name: "main frame load fails", scenario: "fail-load", detail: (s) => s === "ERR_NAME_NOT_RESOLVED", box: "ERR_NAME_NOT_RESOLVED" },
    {
      name: "index.html cannot be loaded",
      scenario: "idle",
      appOptions: { index: false },
      detail: (s) => s.startsWith("Error: ERR_FILE_NOT_FOUND (-6) loading 'file://") && s.includes("index.html"),
      box: /^ERR_FILE_NOT_FOUND \(-6\) loading/,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const marker = markerIn();
      const r = await runApp({ scenario: c.scenario, marker, appOptions: c.appOptions, env: c.msg ? { WB_MESSAGE: c.msg } : {} });
      const text = r.marker && r.marker.toString("utf8");
      assert.ok(text && text.startsWith("ERROR\n"), `marker: ${text}\n${r.stderr}`);
      assert.ok(c.detail(text.slice(6)), `detail: ${text.slice(6)}`);
      assert.ok(!text.endsWith("\n"));
      const b = boxes(r);
      assert.ok(b.length >= 1);
      assert.equal(b.at(-1).title, CAPTION);
      if (c.box instanceof RegExp) assert.match(b.at(-1).content, c.box);
      else assert.equal(b.at(-1).content, c.box);
      if (c.exit) assert.equal(r.code, c.exit, "a process that could not set up does not linger");
      else assert.ok(done(r), r.stderr);
    });
  }
});

test("aborted loads and sub-frame failures are not failures", async (t) => {
  for (const fail of ["-3,1", "-105,0"]) {
    await t.test(fail, async () => {
      const marker = markerIn();
      const r = await runApp({ scenario: "fail-load", marker, env: { WB_FAIL: fail } });
      assert.equal(r.marker.toString(), "READY\n0.27.0");
      assert.deepEqual(boxes(r), []);
    });
  }
});

test("later reports replace earlier ones", async (t) => {
  await t.test("a failure after READY turns the file into ERROR", async () => {
    const marker = markerIn();
    const r = await runApp({ scenario: "render-gone", marker });
    assert.equal(r.marker.toString(), "ERROR\n화면 프로세스 종료: crashed");
  });
  await t.test("an ERROR can be replaced by a later READY", async () => {
    const marker = markerIn();
    const r = await runApp({ scenario: "error-then-ready", marker });
    assert.equal(r.marker.toString(), "READY\n0.27.0");
    assert.equal(boxes(r).length, 1);
  });
  await t.test("a short report after a long one leaves nothing of it", async () => {
    const dir = tempDir("wb-log-");
    const marker = markerIn(dir);
    fs.writeFileSync(marker, "x".repeat(5000));
    const r = await runApp({ scenario: "normal", marker });
    assert.equal(r.marker.toString(), "READY\n0.27.0");
  });
});

test("a missing marker folder is silently ignored", async (t) => {
  for (const scenario of ["normal", "throw"]) {
    await t.test(scenario, async () => {
      const dir = tempDir("wb-log-");
      const marker = path.join(dir, "no-such-folder", "marker.txt");
      const r = await runApp({ scenario, marker, env: { WB_MESSAGE: "폴더 없음" } });
      assert.ok(done(r), r.stderr);
      assert.ok(!fs.existsSync(path.dirname(marker)));
      assert.equal(boxes(r).length, scenario === "throw" ? 1 : 0, "a lost report causes no second failure");
    });
  }
});

test("a second instance leaves at once and reports nothing", async () => {
  const marker = markerIn();
  const r = await runApp({ scenario: "idle", marker, env: { WB_SECOND_INSTANCE: "1" } });
  assert.equal(r.marker, null);
  assert.ok(r.events.some((e) => e.type === "quit"));
  assert.ok(!r.events.some((e) => e.type === "window-created"));
});

test("closing the window hides it; quitting closes it", async () => {
  const r = await runApp({ scenario: "close-and-quit", marker: markerIn() });
  const close = r.events.find((e) => e.type === "close-result");
  assert.deepEqual({ closed: close.closed, visible: close.visible }, { closed: false, visible: false });
  assert.ok(r.events.some((e) => e.type === "quit-done"));
});

test("the manifest names the entry, the version the ready report gives, and the packaging", () => {
  const pkg = JSON.parse(fs.readFileSync(path.join(require("./lib/run-app").APP, "package.json"), "utf8"));
  assert.equal(pkg.name, "wrenbarrow");
  assert.equal(pkg.version, "0.27.0");
  assert.equal(pkg.main, "main.js");
  assert.ok(!("productName" in pkg), "a productName would move the per-user data folder away from earlier versions'");
  assert.equal(Object.keys(pkg.scripts).length, 2);
  assert.match(pkg.devDependencies.electron, /^\^?39\./);
  assert.match(pkg.devDependencies["electron-builder"], /^\^?26\./);
  assert.equal(pkg.build.win.icon, "logo.ico");
  assert.deepEqual(
    [pkg.build.nsis.oneClick, pkg.build.nsis.perMachine, pkg.build.nsis.allowToChangeInstallationDirectory, pkg.build.nsis.runAfterFinish, pkg.build.nsis.deleteAppDataOnUninstall],
    [false, false, true, true, false],
  );
});

test("links leave the window only for https, and then in the browser", async () => {
  const r = await runApp({ scenario: "links", marker: null });
  assert.ok(done(r), r.stderr);
  assert.ok(r.events.filter((e) => e.type === "window-open").every((e) => e.result.action === "deny"), "no new app windows");
  assert.ok(r.events.filter((e) => e.type === "navigate").every((e) => e.prevented), "the page itself never navigates away");
  assert.deepEqual(r.events.filter((e) => e.type === "open-external").map((e) => e.url), ["https://aka.ms/MinecraftEULA", "https://panel.example/"]);
});
