"use strict";

// An HTTPS server on loopback that plays the publishers of server software: the
// official version manifest and the Paper download service, with good files, a
// wrong checksum, a missing file, a cut download and an insecure link.

const fs = require("node:fs");
const path = require("node:path");
const https = require("node:https");
const crypto = require("node:crypto");
const { execFileSync } = require("node:child_process");
const { tempDir } = require("./run-app");

const sha1 = (b) => crypto.createHash("sha1").update(b).digest("hex");
const sha256 = (b) => crypto.createHash("sha256").update(b).digest("hex");

function certificate() {
  const dir = tempDir("wb-tls-");
  const key = path.join(dir, "key.pem");
  const cert = path.join(dir, "cert.pem");
  execFileSync("openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"], { stdio: "ignore" });
  return { key: fs.readFileSync(key), cert: fs.readFileSync(cert), certFile: cert };
}

function bytes(seed, size) {
  const out = Buffer.alloc(size);
  let h = crypto.createHash("sha256").update(seed).digest();
  for (let i = 0; i < size; i += h.length) {
    h.copy(out, i);
    h = crypto.createHash("sha256").update(h).digest();
  }
  return out;
}

/**
 * @param {{ jars?: Record<string, Buffer> }} [opts] jars to serve for given vanilla versions
 */
async function startPublishers(opts = {}) {
  const tls = certificate();
  /** @type {Map<string, any>} a response, or a function of the query giving one */
  const routes = new Map();
  const hits = [];
  const files = {};
  const route = (host, p, r) => routes.set(`${host}${p}`, r);
  const json = (v) => ({ body: Buffer.from(JSON.stringify(v)), type: "application/json" });

  // Official server
  const vanilla = [
    { id: "1.21.4", kind: "good" },
    { id: "1.21.3-badsum", kind: "badsum" },
    { id: "1.21.2-gone", kind: "gone" },
    { id: "1.21.1-cut", kind: "cut" },
    { id: "1.21.5-slow", kind: "slow" },
    { id: "1.21-plain", kind: "plain" },
    { id: "1.20.1", kind: "good" },
    { id: "1.0-noserver", kind: "noserver" },
    { id: "24w14a", kind: "good", type: "snapshot" },
  ];
  const manifest = { latest: { release: "1.21.4", snapshot: "24w14a" }, versions: [] };
  for (const v of vanilla) {
    const jar = (opts.jars && opts.jars[v.id]) || bytes(v.id, 150000 + v.id.length);
    files[`vanilla:${v.id}`] = jar;
    const objectPath = `/v1/objects/${sha1(jar)}/server.jar`;
    const server = { sha1: v.kind === "badsum" ? sha1(Buffer.from("other")) : sha1(jar), size: jar.length, url: `https://piston-data.mojang.com${objectPath}` };
    if (v.kind === "plain") server.url = `http://piston-data.mojang.com${objectPath}`;
    const meta = { id: v.id, downloads: v.kind === "noserver" ? { client: server } : { client: { ...server }, server } };
    const metaBody = Buffer.from(JSON.stringify(meta));
    const metaPath = `/v1/packages/${sha1(metaBody)}/${v.id}.json`;
    route("piston-meta.mojang.com", metaPath, { body: metaBody, type: "application/json" });
    if (v.kind === "gone") {
      // no route: 404
    } else if (v.kind === "cut") route("piston-data.mojang.com", objectPath, { body: jar, cut: true });
    else if (v.kind === "slow") route("piston-data.mojang.com", objectPath, { body: jar, slow: true });
    else route("piston-data.mojang.com", objectPath, { body: jar, type: "application/java-archive" });
    manifest.versions.push({ id: v.id, type: v.type || "release", url: `https://piston-meta.mojang.com${metaPath}`, sha1: sha1(metaBody) });
  }
  route("piston-meta.mojang.com", "/mc/game/version_manifest_v2.json", json(manifest));

  // Paper
  route("fill.papermc.io", "/v3/projects/paper", json({ project: { id: "paper", name: "Paper" }, versions: { "1.21": ["1.21.4", "1.21.4-rc1"], "1.20": ["1.20.6"] } }));
  const paperBuild = (version, id, channel, jar, sum) => ({
    id,
    channel,
    downloads: { "server:default": { name: `paper-${version}-${id}.jar`, checksums: { sha256: sum }, size: jar.length, url: `https://fill-data.papermc.io/v1/objects/${sha256(jar)}/paper-${version}-${id}.jar` } },
  });
  const paperGood = bytes("paper-1.21.4-232", 120000);
  const paperBad = bytes("paper-1.20.6-151", 110000);
  files["paper:1.21.4"] = paperGood;
  route("fill.papermc.io", "/v3/projects/paper/versions/1.21.4/builds", json([paperBuild("1.21.4", 233, "BETA", bytes("beta", 10), sha256(bytes("beta", 10))), paperBuild("1.21.4", 232, "STABLE", paperGood, sha256(paperGood))]));
  route("fill.papermc.io", "/v3/projects/paper/versions/1.20.6/builds", json([paperBuild("1.20.6", 151, "STABLE", paperBad, sha256(Buffer.from("not this")))]));
  route("fill-data.papermc.io", `/v1/objects/${sha256(paperGood)}/paper-1.21.4-232.jar`, { body: paperGood });
  route("fill-data.papermc.io", `/v1/objects/${sha256(paperBad)}/paper-1.20.6-151.jar`, { body: paperBad });

  const server = https.createServer({ key: tls.key, cert: tls.cert }, (req, res) => {
    const host = String(req.headers["x-original-host"] || "");
    const url = new URL(req.url || "/", "https://x");
    const key = `${host}${url.pathname}`;
    hits.push({ key, url: `${host}${url.pathname}${url.search}`, userAgent: req.headers["user-agent"] });
    // A route may answer by the query, as an API does.
    const routed = routes.get(key);
    const r = typeof routed === "function" ? routed(url.searchParams) : routed;
    if (!r) {
      res.writeHead(404, { "content-type": "text/plain" });
      res.end("not found");
      return;
    }
    if (r.cut) {
      res.writeHead(200, { "content-length": r.body.length });
      res.write(r.body.subarray(0, Math.floor(r.body.length / 2)), () => setTimeout(() => res.socket && res.socket.destroy(), 20));
      return;
    }
    if (r.slow) {
      // Half, then nothing more until the client gives up.
      res.writeHead(200, { "content-length": r.body.length });
      res.write(r.body.subarray(0, Math.floor(r.body.length / 2)));
      return;
    }
    res.writeHead(r.status || 200, { "content-type": r.type || "application/octet-stream", "content-length": r.body.length });
    res.end(r.body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = /** @type {import("node:net").AddressInfo} */ (server.address()).port;
  return {
    port,
    route,
    ca: tls.cert,
    caFile: tls.certFile,
    hits,
    files,
    close: () => {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

module.exports = { startPublishers, certificate, bytes, sha1, sha256 };
