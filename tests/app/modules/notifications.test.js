"use strict";

// Notices where the host is: a Windows notification under the app's AppUserModelID, the tray's
// balloon where none can show; Discord posts through a local HTTPS fixture standing in for
// Discord (its 429s waited out, failures dropped with a note), the webhook address accepted
// only for Discord's own hosts, sealed with safeStorage, and found in no file the app wrote.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const https = require("node:https");

const ROOT = fs.mkdtempSync(path.join(os.tmpdir(), "wb-notices-"));
process.env.WB_DOCUMENTS = path.join(ROOT, "Documents");
process.env.WB_USER_DATA = path.join(ROOT, "userData");
process.env.LOCALAPPDATA = path.join(ROOT, "Local");

const { mainModule } = require("./main-module");
const { certificate } = require("../lib/publishers");
const { __control: control } = require("electron");

const { limits } = mainModule("platform/limits.js");
Object.assign(limits, { webhookGapMs: 10, webhookRetryMs: 20 });
const { settings } = mainModule("servers/settings.js");
const { createTray } = mainModule("app/tray.js");
const notices = mainModule("notices/notifications.js");
const { checkWebhookAddress } = mainModule("notices/webhook-address.js");

const TOKEN = "Zq8v3-T0kEn_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
const ADDRESS = `https://discord.com/api/webhooks/112233445566778899/${TOKEN}`;
// The fixture's certificate comes from openssl, which Windows' own Node under Wine cannot run.
const withFixture = { skip: process.env.WB_UNDER_WINE === "1" && "openssl is a Linux program here" };

/** Every file under the folder whose bytes hold the text. @param {string} dir @param {string} text */
function filesHolding(dir, text) {
  return fs.readdirSync(dir, { recursive: true, withFileTypes: true }).filter((e) => e.isFile() && fs.readFileSync(path.join(e.parentPath, e.name)).includes(text));
}

test("the webhook address: Discord's own https webhooks only, sealed or not kept, shown only in part", () => {
  const refused = [
    `http://discord.com/api/webhooks/112233445566778899/${TOKEN}`,
    `https://evil.example/api/webhooks/112233445566778899/${TOKEN}`,
    `https://discord.com.evil.example/api/webhooks/112233445566778899/${TOKEN}`,
    `https://user:pw@discord.com/api/webhooks/112233445566778899/${TOKEN}`,
    `https://discord.com:8443/api/webhooks/112233445566778899/${TOKEN}`,
    `https://discord.com/api/webhooks/112233445566778899/${TOKEN}?wait=true`,
    `https://discord.com/api/webhooks/112233445566778899/${TOKEN}/slack`,
    `https://discord.com/api/webhooks/1122/${TOKEN}`,
    "https://discord.com/api/webhooks/112233445566778899/short",
    "https://discord.com/invite/abc",
    "discord.com/api/webhooks",
    "",
  ];
  for (const text of refused) assert.throws(() => checkWebhookAddress(text), /디스코드 웹후크 주소/, text);
  const accepted = [
    [ADDRESS, ADDRESS],
    [`  https://discordapp.com/api/webhooks/112233445566778899/${TOKEN} `, `https://discordapp.com/api/webhooks/112233445566778899/${TOKEN}`],
    [`https://canary.discord.com/api/v10/webhooks/112233445566778899/${TOKEN}`, `https://canary.discord.com/api/v10/webhooks/112233445566778899/${TOKEN}`],
  ];
  for (const [text, address] of accepted) assert.equal(checkWebhookAddress(text), address);

  control.encryptionAvailable = false;
  assert.throws(() => notices.setWebhook({ address: ADDRESS }), /암호화해 둘 수 없어 저장하지 않았습니다/);
  assert.equal(filesHolding(ROOT, TOKEN).length, 0);
  control.encryptionAvailable = true;

  const shown = notices.setWebhook({ address: ADDRESS });
  assert.equal(shown.webhook, "discord.com/api/webhooks/…8899/(숨김)");
  assert.ok(!JSON.stringify(notices.noticeSettings()).includes(TOKEN));
  assert.deepEqual(filesHolding(ROOT, TOKEN), [], "sealed in settings.json");
  assert.deepEqual(filesHolding(ROOT, "112233445566778899"), [], "not even the webhook's id in the clear");
});

test("Discord posts: the message, a 429 waited out, a refused address and failing posts dropped with a note", withFixture, async (t) => {
  const tls = certificate();
  /** @type {{ at: number, host: string, path: string, body: any }[]} */
  const seen = [];
  /** @type {number[]} */
  let answers = [];
  const fixture = https.createServer({ key: tls.key, cert: tls.cert }, (req, res) => {
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      seen.push({ at: Date.now(), host: String(req.headers["x-original-host"]), path: String(req.url), body: JSON.parse(body) });
      const status = answers.length ? /** @type {number} */ (answers.shift()) : 204;
      res.writeHead(status, { "content-type": "application/json" });
      res.end(status === 429 ? JSON.stringify({ message: "You are being rate limited.", retry_after: 0.3, global: false }) : "");
    });
  });
  await new Promise((r) => fixture.listen(0, "127.0.0.1", () => r(undefined)));
  const port = /** @type {import("node:net").AddressInfo} */ (fixture.address()).port;
  // Discord stands here at the fixture; only the requests the app makes are routed.
  const request = https.request;
  t.mock.method(https, "request", (/** @type {string} */ url, /** @type {any} */ options) => {
    const target = new URL(url);
    return request.call(https, `https://127.0.0.1:${port}${target.pathname}`, { ...options, ca: tls.cert, headers: { ...options.headers, "x-original-host": target.host } });
  });
  t.after(() => fixture.close());
  notices.setWebhook({ address: ADDRESS });

  answers = [429];
  await notices.testWebhook();
  assert.equal(seen.length, 2, "tried again after the wait");
  assert.ok(seen[1].at - seen[0].at >= 300, `waited ${seen[1].at - seen[0].at} ms of retry_after's 300`);
  assert.deepEqual(seen[1], { ...seen[1], host: "discord.com", path: `/api/webhooks/112233445566778899/${TOKEN}` });
  assert.deepEqual(seen[1].body, { username: "Wrenbarrow", content: "**Wrenbarrow 시험 알림**\n이 채널로 서버 알림이 옵니다.", allowed_mentions: { parse: [] } });

  await t.test("a server's name cannot ping the channel", async () => {
    seen.length = 0;
    notices.tellUser("crashed", "'@everyone 서버' 서버가 예기치 않게 종료되었습니다", "5초 뒤 다시 시작합니다.");
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(seen[0].body.allowed_mentions, { parse: [] });
  });

  await t.test("an address Discord no longer knows: dropped at once; a failing one after four tries", async () => {
    seen.length = 0;
    answers = [404];
    await assert.rejects(notices.testWebhook(), /HTTP 404/);
    assert.equal(seen.length, 1);
    answers = [500, 500, 500, 500, 204];
    await assert.rejects(notices.testWebhook(), /4번 시도했지만 HTTP 500/);
    assert.equal(seen.length, 5);
    assert.match(notices.noticeSettings().note, /디스코드로 알림을 보내지 못해 버렸습니다: 4번 시도했지만 HTTP 500/);
    await notices.testWebhook();
    assert.equal(seen.length, 6, "the queue goes on after a drop");
  });

  await t.test("events the user turned off are not posted", async () => {
    seen.length = 0;
    notices.setNoticeSettings({ discord: { crashed: false } });
    notices.tellUser("crashed", "꺼 둔 알림", "");
    notices.tellUser("hang", "켜 둔 알림", "");
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(seen.map((s) => s.body.content), ["**켜 둔 알림**\n"]);
  });

  assert.deepEqual(filesHolding(ROOT, TOKEN), [], "no file the app wrote holds the address");
});

test("Windows notifications under the app's id; the tray's balloon where a toast cannot show", async () => {
  notices.watchForNotices();
  // A tray icon can be made only once the runtime is ready.
  await require("electron").app.whenReady();
  createTray(() => {});
  const kinds = () => control.events.filter((e) => e.type === "notification" || e.type === "tray-balloon" || e.type === "notification-without-app-id").map((e) => `${e.type}: ${e.title}`);
  const before = kinds().length;
  notices.tellUser("hang", "토스트", "");
  control.notificationsFail = true;
  notices.tellUser("hang", "실패한 토스트", "");
  await new Promise((r) => setImmediate(r));
  control.notificationsFail = false;
  control.notificationsSupported = false;
  notices.tellUser("hang", "토스트 없는 시스템", "");
  control.notificationsSupported = true;
  notices.setNoticeSettings({ windows: { stopped: false } });
  notices.tellUser("stopped", "꺼 둔 알림", "");
  const { serverEvents } = mainModule("servers/runtimes.js");
  const server = { id: "joined", name: "야생" };
  serverEvents.emit("players", server, { joined: ["Steve"], left: [] });
  notices.setNoticeSettings({ windows: { players: true } });
  serverEvents.emit("players", server, { joined: [], left: ["Steve", "alex_2"] });
  assert.deepEqual(kinds().slice(before), [
    "notification: 토스트",
    "tray-balloon: 실패한 토스트",
    "tray-balloon: 토스트 없는 시스템",
    "notification: '야생' 서버에서 Steve, alex_2 님이 나갔습니다",
  ], "joins and leaves only once chosen");
  assert.equal(require("electron").app.appUserModelId, "app.wrenbarrow.desktop");
});
