"use strict";

// Fetching a missing Java runtime from the distributor (a loopback fixture): only a verified
// archive is unpacked, and every failure or a cancel leaves nothing behind.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { mainModule } = require("./main-module");
const { usePublisherFixture } = require("../standin/load");
const { startDistributor } = require("../lib/java-distributor");
const { makeZip } = require("../lib/zip");

const LOCAL = fs.mkdtempSync(path.join(os.tmpdir(), "wb-java-fetch-"));
process.env.LOCALAPPDATA = LOCAL;
const JAVA_ROOT = path.join(LOCAL, "Wrenbarrow", "java");

const { fetchJava, cancelJavaFetch, javaFetchesInProgress } = mainModule("java/java-fetch.js");
const { unzipInto } = mainModule("java/zip-extract.js");

// The fixture's certificate comes from openssl, which Windows' own Node under Wine cannot run.
const withFixture = { skip: process.env.WB_UNDER_WINE === "1" && "openssl is a Linux program here" };

/** @type {any} */ let distributor;
/** @type {any} */ let routing;

test.before(async () => {
  if (withFixture.skip) return;
  distributor = await startDistributor();
  routing = usePublisherFixture(distributor.port, distributor.ca);
});

test.after(async () => {
  if (withFixture.skip) return;
  routing.restore();
  await distributor.close();
});

/** Everything under a folder, as relative paths. */
function listing(dir) {
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir, { recursive: true }).map(String).sort();
}

test("a verified runtime is unpacked into java\\<major> without its top folder", withFixture, async () => {
  const r = await fetchJava(21);
  assert.equal(r.java, path.join(JAVA_ROOT, "21", "bin", "java.exe"));
  assert.deepEqual(listing(JAVA_ROOT), ["21", path.join("21", "bin"), path.join("21", "bin", "java.exe"), path.join("21", "lib"), path.join("21", "lib", "modules"), path.join("21", "release")]);
  assert.equal(fs.readFileSync(r.java, "utf8"), "MZ fake java");
  assert.ok(distributor.hits.includes("api.adoptium.net/v3/assets/latest/21/hotspot?architecture=x64&image_type=jre&os=windows&vendor=eclipse"));
  await assert.rejects(fetchJava(21), /Java 21 런타임은 이미 있습니다/);
  await assert.rejects(fetchJava(9), /Java 9 런타임은 받을 수 없습니다/);
  await assert.rejects(fetchJava("21; rm"), /정수/);
});

test("a wrong checksum, a cut download and an archive that escapes its folder leave nothing behind", withFixture, async (t) => {
  const cases = [
    { major: 17, error: /내려받은 Java 런타임이 손상되어 지웠습니다/ },
    { major: 11, error: /Java 런타임을 내려받다가 연결이 끊겼습니다/ },
    { major: 8, error: /풀 수 없는 이름이 있어 풀지 않았습니다: jdk8u432-b06-jre\/\.\.\/\.\.\/evil\.txt/ },
  ];
  for (const c of cases) {
    await t.test(`Java ${c.major}`, async () => {
      const before = listing(JAVA_ROOT);
      await assert.rejects(fetchJava(c.major), c.error);
      assert.deepEqual(listing(JAVA_ROOT), before);
      assert.deepEqual(javaFetchesInProgress(), []);
    });
  }
  assert.deepEqual(listing(LOCAL).filter((p) => p.includes("evil")), []);
});

test("cancel stops a download under way and leaves nothing behind", withFixture, async () => {
  const before = listing(JAVA_ROOT);
  const fetching = fetchJava(25);
  for (let i = 0; i < 200 && !(javaFetchesInProgress()[0]?.received > 0); i++) await new Promise((r) => setTimeout(r, 10));
  const [job] = javaFetchesInProgress();
  assert.equal(job.stage, "Java 25 런타임 받는 중");
  assert.ok(job.received > 0 && job.received < job.total, "progress is shown");
  assert.equal(cancelJavaFetch(25), true);
  await assert.rejects(fetching, /Java 받기를 취소했습니다/);
  assert.deepEqual(listing(JAVA_ROOT), before);
  assert.equal(cancelJavaFetch(25), false, "nothing left to cancel");
});

test("unpacking refuses entries that would land outside the target folder", async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "wb-unzip-"));
  const cases = [
    ["parent folder", [{ name: "rt/../../x.txt", data: "x" }]],
    ["backslash parent", [{ name: "rt\\..\\..\\x.txt", data: "x" }]],
    ["absolute path", [{ name: "/etc/x.txt", data: "x" }]],
    ["drive letter", [{ name: "C:/Windows/x.txt", data: "x" }]],
    ["alternate data stream", [{ name: "rt/bin/java.exe:stream", data: "x" }]],
    ["trailing dot", [{ name: "rt/bin./java.exe", data: "x" }]],
    ["link", [{ name: "rt/bin/java.exe", data: "/etc/passwd", unixMode: 0o120777 }]],
    ["device name as a file", [{ name: "rt/bin/NUL", data: "x" }]],
    ["device name with an extension", [{ name: "rt/lib/con.txt", data: "x" }]],
    ["device name with a blank before the extension", [{ name: "rt/lib/Aux .dll", data: "x" }]],
    ["device name with two extensions", [{ name: "rt/legal/com1.tar.gz", data: "x" }]],
    ["device name as a folder", [{ name: "rt/LPT9/x.txt", data: "x" }]],
    ["device name as the top folder", [{ name: "prn/x.txt", data: "x" }]],
  ];
  for (const [what, entries] of cases) {
    await t.test(what, async () => {
      const zip = path.join(dir, "a.zip");
      fs.writeFileSync(zip, makeZip([{ name: "rt/ok.txt", data: "fine" }, ...entries]));
      const target = path.join(dir, "out");
      await assert.rejects(unzipInto(zip, target, { maxBytes: 1 << 20 }), /풀지 않았습니다/);
      assert.ok(!fs.existsSync(target), "refused before anything is written");
      assert.deepEqual(fs.readdirSync(dir), ["a.zip"]);
    });
  }
  await t.test("names that only begin like a device unpack", async () => {
    const names = ["rt/console.txt", "rt/com10", "rt/lpt0.txt", "rt/auxiliary/nul_check", "rt/conf/prns.d/com.txt"];
    const zip = path.join(dir, "a.zip");
    fs.writeFileSync(zip, makeZip(names.map((name) => ({ name, data: name }))));
    const target = path.join(dir, "out");
    await unzipInto(zip, target, { maxBytes: 1 << 20 });
    for (const name of names) assert.equal(fs.readFileSync(path.join(target, name.slice(3)), "utf8"), name);
    fs.rmSync(target, { recursive: true });
  });
  await t.test("a damaged entry is caught by its CRC", async () => {
    const zip = path.join(dir, "a.zip");
    const bytes = makeZip([{ name: "rt/a.txt", data: "a".repeat(1000) }]);
    const stored = bytes.indexOf(Buffer.from("rt/a.txt")) + 8;
    bytes[stored + 2] ^= 0xff;
    fs.writeFileSync(zip, bytes);
    await assert.rejects(unzipInto(zip, path.join(dir, "out2"), { maxBytes: 1 << 20 }), /망가졌습니다/);
  });
});
