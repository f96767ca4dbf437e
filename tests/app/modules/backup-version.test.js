"use strict";

// Restoring the backup from before a version change puts the version back with the folder, so the
// server runs its old jar with the Java for its old version; the state kept aside keeps the new one.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { tempDir } = require("../lib/run-app");
const { mainModule } = require("./main-module");
const { makeServerFolder } = require("../lib/world-fixture");
const { __control: control } = require("electron");

const backups = mainModule("worlds/backups.js");
const { settings } = mainModule("servers/settings.js");

const OLD = { software: "paper", gameVersion: "1.16.5", build: 794, jar: "paper-1.16.5.jar" };
const NEW = { software: "paper", gameVersion: "1.21.4", build: 232, jar: "server.jar" };
/** @param {any} s */
const versionOf = (s) => ({ software: s.software, gameVersion: s.gameVersion, build: s.build, jar: s.jar });

function server() {
  const root = tempDir("wb-backup-version-");
  control.paths.documents = root;
  control.paths.userData = path.join(root, "userData");
  const s = /** @type {any} */ ({ id: "5678abcd-0000-4000-8000-000000000000", name: "버전 서버", folder: makeServerFolder(path.join(root, "Wrenbarrow", "버전 서버"), "old"), ...OLD });
  settings.servers = [s];
  return s;
}

test("a restore puts back the version the backup was taken with, and the state kept aside keeps its own", async () => {
  const s = server();
  const { name: before } = await backups.backupServer(s);
  // What a version change leaves on the entry.
  Object.assign(s, NEW);
  const r = await backups.restoreBackup(s, before);
  assert.deepEqual(versionOf(s), OLD);
  assert.equal(r.version, "Paper 1.16.5");
  assert.deepEqual(versionOf(JSON.parse(fs.readFileSync(path.join(process.env.WB_USER_DATA ?? control.paths.userData, "settings.json"), "utf8")).servers[0]), OLD, "saved");
  // Restoring the state kept aside goes forward again.
  await backups.restoreBackup(s, r.aside);
  assert.deepEqual(versionOf(s), NEW);
});

test("descriptions that record less, or nothing sound, change only what they record", async (t) => {
  const cases = [
    { name: "an earlier app's description: the game version alone", meta: { server: "버전 서버", gameVersion: "1.16.5" }, version: { ...NEW, gameVersion: "1.16.5" } },
    { name: "a jar that names a path and an unknown software", meta: { gameVersion: "1.16.5", jar: "../evil.jar", software: "bukkit" }, version: { ...NEW, gameVersion: "1.16.5" } },
    { name: "no description", meta: null, version: NEW },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const s = server();
      const { name } = await backups.backupServer(s);
      const info = path.join((await backups.listBackups(s))[0].path + ".json");
      if (c.meta) fs.writeFileSync(info, JSON.stringify(c.meta));
      else fs.rmSync(info);
      Object.assign(s, NEW);
      await backups.restoreBackup(s, name);
      assert.deepEqual(versionOf(s), c.version);
    });
  }
});
