"use strict";

// The user's own remote console settings survive every start; where the console is off, the app
// turns it on only after asking once, fills in only what is empty, and a server.properties it
// cannot write leaves the server to start without the console.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { failOn } = require("../lib/file-faults");
const { mainModule } = require("./main-module");
const { __control: control } = require("electron");

const { askConsentOnce, consoleForStart, setRemoteConsoleConsent } = mainModule("servers/remote-console.js");
const { settings } = mainModule("servers/settings.js");
const { runtimeOf } = mainModule("servers/runtimes.js");

const USERS_OWN = "#Minecraft server properties\r\nserver-port=25565\r\nenable-rcon=true\r\nrcon.port=25999\r\nrcon.password=my-discord-bot-secret\r\nmotd=\\uc6b0\\ub9ac\r\n";
const OFF = "server-port=25565\nenable-rcon=false\nrcon.port=25999\nrcon.password=\n";
const ON_WITHOUT_PASSWORD = "server-port=25565\nenable-rcon=true\n";

/** @param {import("node:test").TestContext} t @param {string} id @param {string} properties */
function serverWith(t, id, properties) {
  const root = tempDir("wb-rcon-");
  control.paths.userData = path.join(root, "userData");
  const folder = path.join(root, "server");
  fs.mkdirSync(folder);
  const file = path.join(folder, "server.properties");
  fs.writeFileSync(file, properties, "latin1");
  const s = /** @type {any} */ ({ id, name: "서버", folder });
  settings.servers.push(s);
  const consent = settings.remoteConsoleConsent;
  t.after(() => {
    settings.servers.splice(settings.servers.indexOf(s), 1);
    settings.remoteConsoleConsent = consent;
  });
  return { s, file, read: () => fs.readFileSync(file, "latin1") };
}

/** @param {string} text */
function keys(text) {
  return Object.fromEntries(text.split(/\r?\n/).filter((l) => l.includes("=")).map((l) => [l.slice(0, l.indexOf("=")), l.slice(l.indexOf("=") + 1)]));
}

test("a start uses the user's console as set and turns one on only with consent", async (t) => {
  const cases = [
    { name: "the user's own console, whatever the consent", properties: USERS_OWN, consent: false, port: 25999, written: null },
    { name: "off and never asked: left off", properties: OFF, consent: null, port: 0, written: null },
    { name: "off and refused: left off", properties: OFF, consent: false, port: 0, written: null },
    { name: "off with consent: turned on, the user's port kept, the empty password filled", properties: OFF, consent: true, port: 25999, written: { "enable-rcon": "true", "rcon.port": "25999" } },
    { name: "on without a password: only the password is filled", properties: ON_WITHOUT_PASSWORD, consent: true, port: 25575, written: { "enable-rcon": "true", "rcon.port": "25575" } },
  ];
  for (const c of cases) {
    await t.test(c.name, (st) => {
      const { s, read } = serverWith(st, `rcon-${cases.indexOf(c)}`, c.properties);
      settings.remoteConsoleConsent = c.consent;
      assert.equal(consoleForStart(s), c.port);
      if (!c.written) return assert.equal(read(), c.properties, "the file is not touched");
      const after = keys(read());
      assert.match(after["rcon.password"], /^.{16,}$/);
      assert.deepEqual({ "enable-rcon": after["enable-rcon"], "rcon.port": after["rcon.port"] ?? "25575" }, c.written);
    });
  }
});

test("a server.properties that cannot be written leaves the console off and the start going", (t) => {
  const { s, read } = serverWith(t, "rcon-read-only", OFF);
  settings.remoteConsoleConsent = true;
  failOn(t, "renameSync", { code: "EPERM", when: (_from, to) => String(to).endsWith("server.properties") });
  assert.equal(consoleForStart(s), 0);
  assert.equal(read(), OFF);
  assert.match(runtimeOf(s.id).log.at(-1) ?? "", /원격 콘솔 없이 시작합니다/);
});

test("the question comes once, is kept for every server, and never for a console the user set up", async (t) => {
  const mine = serverWith(t, "rcon-ask-mine", USERS_OWN);
  const off = serverWith(t, "rcon-ask-off", OFF);
  settings.remoteConsoleConsent = null;
  const asked = () => control.events.filter((e) => e.type === "message-box" && /원격 콘솔/.test(e.message)).length;
  const before = asked();
  await askConsentOnce(mine.s);
  assert.equal(asked(), before, "the user's own console needs no consent");
  control.messageBoxAnswers.push(0);
  await askConsentOnce(off.s);
  await askConsentOnce(off.s);
  assert.equal(asked(), before + 1);
  assert.equal(settings.remoteConsoleConsent, true);
  assert.equal(JSON.parse(fs.readFileSync(path.join(control.paths.userData, "settings.json"), "utf8")).remoteConsoleConsent, true);
  // Changed later on the servers page: the console stays off and nothing asks again.
  assert.throws(() => setRemoteConsoleConsent({ on: "yes" }), /잘못된 요청/);
  setRemoteConsoleConsent({ on: false });
  await askConsentOnce(off.s);
  assert.equal(asked(), before + 1);
  assert.equal(consoleForStart(off.s), 0);
  assert.equal(off.read(), OFF);
});
