"use strict";

// Adds the mod loaders' publishers to the publisher fixture: Fabric's metadata service and the
// NeoForge and Forge Maven repositories, serving fake installers (fixtures/FakeInstaller.java)
// with the checksum files beside them — good, wrong, missing, and a cut download.

const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { tempDir } = require("./run-app");
const { sha1, sha256 } = require("./publishers");
const { makeZip } = require("./zip");

let compiled = null;

/** Builds one installer jar that installs `kind` `version` the given way, around the fake server jar. */
function fakeInstaller(serverJar, props) {
  if (!compiled) {
    const classes = tempDir("wb-installer-classes-");
    execFileSync("javac", ["-encoding", "UTF-8", "-d", classes, path.join(__dirname, "..", "fixtures", "FakeInstaller.java")]);
    compiled = fs.readFileSync(path.join(classes, "FakeInstaller.class"));
  }
  return makeZip([
    { name: "META-INF/MANIFEST.MF", data: "Manifest-Version: 1.0\r\nMain-Class: FakeInstaller\r\n\r\n" },
    { name: "FakeInstaller.class", data: compiled },
    { name: "install.properties", data: Object.entries(props).map(([k, v]) => `${k}=${v}\n`).join("") },
    { name: "server.jar", data: fs.readFileSync(serverJar) },
  ]);
}

const metadata = (versions) => Buffer.from(`<?xml version="1.0"?><metadata><versioning><versions>${versions.map((v) => `<version>${v}</version>`).join("")}</versions></versioning></metadata>`);

/**
 * @param {{ route: (host: string, p: string, r: any) => void }} publishers
 * @param {string} serverJar the fake game server
 */
function addLoaderPublishers(publishers, serverJar) {
  const { route } = publishers;
  const json = (v) => ({ body: Buffer.from(JSON.stringify(v)), type: "application/json" });
  /** Serves an installer with its checksum files as `sums` says: good, bad, none (neither file), cut. */
  const serve = (host, dir, file, props, sums = "good") => {
    const jar = fakeInstaller(serverJar, props);
    const p = `${dir}/${file}`;
    route(host, p, sums === "cut" ? { body: jar, cut: true } : { body: jar });
    if (sums === "none") return jar;
    const wrong = sums === "bad";
    route(host, `${p}.sha256`, { body: Buffer.from(`${wrong ? sha256(Buffer.from("x")) : sha256(jar)}  ${file}\n`) });
    route(host, `${p}.sha1`, { body: Buffer.from(sha1(jar)) });
    return jar;
  };

  route("meta.fabricmc.net", "/v2/versions/game", json([{ version: "24w14a", stable: false }, { version: "1.21.4", stable: true }, { version: "1.20.1", stable: true }]));
  route("meta.fabricmc.net", "/v2/versions/loader", json([{ version: "0.17.0-beta.1", stable: false }, { version: "0.16.10", stable: true }, { version: "0.16.9", stable: true }]));
  route("meta.fabricmc.net", "/v2/versions/installer", json([{ version: "1.1.0", stable: true, url: "https://maven.fabricmc.net/x" }]));
  serve("maven.fabricmc.net", "/net/fabricmc/fabric-installer/1.1.0", "fabric-installer-1.1.0.jar", { kind: "fabric", version: "1.1.0", layout: "args" });

  const NEO = "/releases/net/neoforged/neoforge";
  route("maven.neoforged.net", `${NEO}/maven-metadata.xml`, { body: metadata(["20.4.237", "21.1.75", "21.1.76", "21.1.77", "21.1.78", "21.1.79", "21.1.80-beta"]) });
  serve("maven.neoforged.net", `${NEO}/21.1.77`, "neoforge-21.1.77-installer.jar", { kind: "neoforge", version: "21.1.77", layout: "args" });
  serve("maven.neoforged.net", `${NEO}/21.1.78`, "neoforge-21.1.78-installer.jar", { kind: "neoforge", version: "21.1.78", layout: "args" }, "bad");
  serve("maven.neoforged.net", `${NEO}/21.1.79`, "neoforge-21.1.79-installer.jar", { kind: "neoforge", version: "21.1.79", layout: "args" }, "cut");
  serve("maven.neoforged.net", `${NEO}/21.1.76`, "neoforge-21.1.76-installer.jar", { kind: "neoforge", version: "21.1.76", layout: "args" }, "none");
  serve("maven.neoforged.net", `${NEO}/21.1.75`, "neoforge-21.1.75-installer.jar", { kind: "neoforge", version: "21.1.75", layout: "slow" });
  serve("maven.neoforged.net", `${NEO}/20.4.237`, "neoforge-20.4.237-installer.jar", { kind: "neoforge", version: "20.4.237", layout: "fail" });

  const FORGE = "/net/minecraftforge/forge";
  route("maven.minecraftforge.net", `${FORGE}/maven-metadata.xml`, { body: metadata(["1.12.2-14.23.5.2860", "1.20.1-47.3.0", "1.20.1-47.3.12"]) });
  serve("maven.minecraftforge.net", `${FORGE}/1.20.1-47.3.12`, "forge-1.20.1-47.3.12-installer.jar", { kind: "forge", version: "1.20.1-47.3.12", layout: "args" });
  serve("maven.minecraftforge.net", `${FORGE}/1.12.2-14.23.5.2860`, "forge-1.12.2-14.23.5.2860-installer.jar", { kind: "forge", version: "1.12.2-14.23.5.2860", layout: "jar" });
}

module.exports = { addLoaderPublishers };
