"use strict";

// An HTTPS server on loopback that plays the Java distributor: its API's newest release of a
// major, and the archive behind it, good, with a wrong checksum, cut off, endless, or with an
// entry that points outside the folder it is unpacked into.

const https = require("node:https");
const { certificate, sha256 } = require("./publishers");
const { makeZip } = require("./zip");

const runtime = (top, javaExe = "MZ fake java") =>
  makeZip([
    { name: `${top}/` },
    { name: `${top}/bin/` },
    { name: `${top}/bin/java.exe`, data: javaExe },
    { name: `${top}/lib/modules`, data: Buffer.alloc(40000, 7) },
    { name: `${top}/release`, data: 'JAVA_VERSION="21.0.5"\n' },
  ]);

/** Per major: what its archive does. */
const KINDS = {
  21: { zip: runtime("jdk-21.0.5+11-jre") },
  17: { zip: runtime("jdk-17.0.13+11-jre"), badsum: true },
  11: { zip: runtime("jdk-11.0.25+9-jre"), cut: true },
  25: { zip: runtime("jdk-25+36-jre"), endless: true },
  8: { zip: makeZip([{ name: "jdk8u432-b06-jre/bin/java.exe", data: "MZ" }, { name: "jdk8u432-b06-jre/../../evil.txt", data: "outside" }]) },
};

/**
 * @param {{ javaExe?: Record<number, string>, archiveDelayMs?: number }} [opts] what bin\java.exe of a major's good archive
 *   holds instead of a stub: a script that runs the machine's java, for a server that really starts;
 *   how long an archive waits before it is sent, so that its fetch can be seen under way
 */
async function startDistributor(opts = {}) {
  const kinds = { ...KINDS };
  for (const [major, text] of Object.entries(opts.javaExe || {})) kinds[major] = { zip: runtime(`jdk-${major}-jre`, text) };
  const tls = certificate();
  const hits = [];
  const server = https.createServer({ key: tls.key, cert: tls.cert }, (req, res) => {
    const host = String(req.headers["x-original-host"] || "");
    const url = new URL(req.url || "/", "https://x");
    hits.push(`${host}${url.pathname}${url.search}`);
    let m = /^\/v3\/assets\/latest\/(\d+)\/hotspot$/.exec(url.pathname);
    if (host === "api.adoptium.net" && m && kinds[m[1]] && url.searchParams.get("os") === "windows" && url.searchParams.get("image_type") === "jre") {
      const k = kinds[m[1]];
      const name = `OpenJDK${m[1]}U-jre_x64_windows_hotspot.zip`;
      const body = JSON.stringify([
        {
          binary: {
            os: "windows", architecture: "x64", image_type: "jre",
            package: { name, link: `https://github.com/adoptium/temurin${m[1]}-binaries/releases/download/jdk-${m[1]}/${name}`, checksum: k.badsum ? sha256(Buffer.from("other")) : sha256(k.zip), size: k.zip.length },
          },
          release_name: `jdk-${m[1]}+1`,
        },
      ]);
      res.writeHead(200, { "content-type": "application/json", "content-length": Buffer.byteLength(body) });
      res.end(body);
      return;
    }
    m = /^\/adoptium\/temurin(\d+)-binaries\/releases\/download\//.exec(url.pathname);
    if (host === "github.com" && m && kinds[m[1]]) {
      const k = kinds[m[1]];
      res.writeHead(200, { "content-type": "application/zip", "content-length": k.zip.length });
      if (k.cut) res.write(k.zip.subarray(0, k.zip.length >> 1), () => setTimeout(() => res.socket && res.socket.destroy(), 20));
      // Half, then nothing more until the client gives up.
      else if (k.endless) res.write(k.zip.subarray(0, k.zip.length >> 1));
      else setTimeout(() => res.end(k.zip), opts.archiveDelayMs || 0);
      return;
    }
    res.writeHead(404);
    res.end();
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    port: /** @type {import("node:net").AddressInfo} */ (server.address()).port,
    ca: tls.cert,
    hits,
    close: () => {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

module.exports = { startDistributor };
