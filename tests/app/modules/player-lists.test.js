"use strict";

// The game's lists of operators, whitelist and bans changed while the server is stopped: written
// whole in the game's own form, with the account's id, and never while the game could write them too.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const https = require("node:https");

const ROOT = fs.mkdtempSync(path.join(os.tmpdir(), "wb-lists-"));
process.env.WB_DOCUMENTS = path.join(ROOT, "Documents");
process.env.WB_USER_DATA = path.join(ROOT, "userData");
process.env.LOCALAPPDATA = path.join(ROOT, "Local");

const { mainModule } = require("./main-module");
const { usePublisherFixture } = require("../standin/load");
const { certificate } = require("../lib/publishers");
const { playerLists, changeList, setWhitelist, offlineUuid } = mainModule("servers/player-lists.js");
const { runtimeOf } = mainModule("servers/runtimes.js");

const STEVE = "8667ba71b85a4004af54457a9734eed7";
/** @type {() => Promise<void>} */ let beforeAnswer = async () => {};
const asked = [];
let closeAccounts = async () => {};
let routing;
// The fixture's certificate comes from openssl, which Windows' own Node under Wine cannot run.
const withFixture = { skip: process.env.WB_UNDER_WINE === "1" && "openssl is a Linux program here" };

test.before(async () => {
  if (withFixture.skip) return;
  // The account service: Steve exists (under that spelling), nobody else.
  const tls = certificate();
  const server = https.createServer({ key: tls.key, cert: tls.cert }, async (req, res) => {
    asked.push(`${req.headers["x-original-host"]}${req.url}`);
    await beforeAnswer();
    if (/^\/users\/profiles\/minecraft\/steve$/i.test(req.url || "")) {
      res.writeHead(200, { "content-type": "application/json" });
      res.end(JSON.stringify({ id: STEVE, name: "Steve" }));
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  routing = usePublisherFixture(/** @type {any} */ (server.address()).port, tls.cert);
  closeAccounts = () => new Promise((resolve) => server.close(() => resolve()));
});
test.after(async () => {
  if (routing) routing.restore();
  await closeAccounts();
  fs.rmSync(ROOT, { recursive: true, force: true });
});

let n = 0;
/** @param {Record<string, string>} files */
function stoppedServer(files = {}) {
  const folder = path.join(ROOT, `server-${++n}`);
  fs.mkdirSync(folder, { recursive: true });
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), text);
  return { id: `s${n}`, name: `s${n}`, folder, software: "vanilla", gameVersion: "1.20.1", build: null, jar: "server.jar", memoryMb: 1024, javaPath: "", domainLabel: "", firewall: false, createdAt: "" };
}
const read = (s, file) => JSON.parse(fs.readFileSync(path.join(s.folder, file), "utf8"));

test("adding while stopped writes each list in the game's form, with the account's id and spelling", withFixture, async () => {
  const s = stoppedServer({ "ops.json": JSON.stringify([{ uuid: "069a79f4-44e9-4726-a5be-fca90e38aaf5", name: "Notch", level: 3, bypassesPlayerLimit: true }]) });
  for (const action of ["whitelistAdd", "op", "ban"]) await changeList(s, action, "steve");
  const steve = { uuid: "8667ba71-b85a-4004-af54-457a9734eed7", name: "Steve" };
  assert.deepEqual(read(s, "whitelist.json"), [steve]);
  assert.deepEqual(read(s, "ops.json"), [{ uuid: "069a79f4-44e9-4726-a5be-fca90e38aaf5", name: "Notch", level: 3, bypassesPlayerLimit: true }, { ...steve, level: 4, bypassesPlayerLimit: false }], "what was there stays as it was");
  const [ban] = read(s, "banned-players.json");
  assert.deepEqual({ ...ban, created: "" }, { ...steve, created: "", source: "Wrenbarrow", expires: "forever", reason: "Banned by an operator." });
  assert.match(ban.created, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}$/);
  await changeList(s, "op", "Steve");
  assert.equal(read(s, "ops.json").length, 2, "no second entry for someone listed");
  assert.deepEqual(playerLists(s), { running: false, ops: ["Notch", "Steve"], whitelist: ["Steve"], bans: ["Steve"], whitelistOn: false });
  assert.deepEqual(fs.readdirSync(s.folder).filter((f) => f.includes(".tmp-")), [], "no temporary files left");
});

test("removing while stopped takes only that player out, whatever the case of the name", async () => {
  const other = { uuid: "069a79f4-44e9-4726-a5be-fca90e38aaf5", name: "Notch", created: "2024-01-01 00:00:00 +0000", source: "Server", expires: "forever", reason: "x" };
  const s = stoppedServer({ "banned-players.json": JSON.stringify([{ ...other, uuid: "8667ba71-b85a-4004-af54-457a9734eed7", name: "Steve" }, other]) });
  const before = asked.length;
  await changeList(s, "pardon", "STEVE");
  assert.deepEqual(read(s, "banned-players.json"), [other]);
  await changeList(s, "deop", "Steve");
  assert.ok(!fs.existsSync(path.join(s.folder, "ops.json")), "nothing to remove: nothing written");
  assert.equal(asked.length, before, "removing asks no account service");
});

test("a server without account checks gets the ids the game derives itself", async () => {
  const s = stoppedServer({ "server.properties": "online-mode=false\n" });
  const before = asked.length;
  await changeList(s, "whitelistAdd", "Notch");
  assert.deepEqual(read(s, "whitelist.json"), [{ uuid: "b50ad385-829d-3141-a216-7e7d7539ba7f", name: "Notch" }]);
  assert.equal(offlineUuid("Notch"), "b50ad385-829d-3141-a216-7e7d7539ba7f");
  assert.equal(asked.length, before, "no account service asked");
});

/** @param {string} what @param {(s: any) => unknown} act @param {RegExp} message @param {Record<string, string>} [files] */
async function refusedUntouched(what, act, message, files = {}) {
  const s = stoppedServer({ "ops.json": '[{"name":"Steve","uuid":"8667ba71-b85a-4004-af54-457a9734eed7","level":4}]', ...files });
  const before = fs.readdirSync(s.folder).map((f) => [f, fs.readFileSync(path.join(s.folder, f), "utf8")]);
  await assert.rejects(async () => act(s), message, what);
  assert.deepEqual(fs.readdirSync(s.folder).map((f) => [f, fs.readFileSync(path.join(s.folder, f), "utf8")]), before, `${what}: files untouched`);
}

test("refused and nothing written: a broken file, a server left running outside, work under way", async () => {
  const cases = [
    ["a broken list", (s) => changeList(s, "deop", "Steve"), /ops\.json의 내용이 올바른 JSON이 아닙니다/, { "ops.json": "[{" }],
    ["left running outside the app", (s) => ((runtimeOf(s.id).outside = { pid: 1, startedAt: 0, rconPort: 1 }), changeList(s, "deop", "Steve")), /앱 밖에서 아직 실행 중/],
    ["a restore under way", (s) => ((runtimeOf(s.id).busy = "복원"), setWhitelist(s, true)), /지금은 복원 중/],
  ];
  for (const [what, act, message, files] of cases) await refusedUntouched(what, act, message, files);
});

test("refused and nothing written: an unknown account, a start while the account is looked up", withFixture, async () => {
  await refusedUntouched("no such account", (s) => changeList(s, "whitelistAdd", "Nobody_here"), /'Nobody_here' 닉네임의 마인크래프트 계정이 없습니다/);
  const s = stoppedServer();
  beforeAnswer = async () => {
    runtimeOf(s.id).proc = /** @type {any} */ ({});
  };
  try {
    await assert.rejects(changeList(s, "whitelistAdd", "Steve"), /서버가 켜져 파일은 고치지 않았습니다/);
  } finally {
    beforeAnswer = async () => {};
  }
  assert.ok(!fs.existsSync(path.join(s.folder, "whitelist.json")));
});

test("the whitelist switch while stopped is server.properties' white-list", () => {
  const s = stoppedServer({ "server.properties": "#Minecraft server properties\nmotd=hi\nwhite-list=false\n" });
  setWhitelist(s, true);
  assert.equal(playerLists(s).whitelistOn, true);
  assert.match(fs.readFileSync(path.join(s.folder, "server.properties"), "latin1"), /^motd=hi\nwhite-list=true\n$/m);
  assert.throws(() => setWhitelist(s, "yes"), /잘못된 요청/);
});
