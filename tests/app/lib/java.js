"use strict";

// Builds the fake game server into a jar with the machine's JDK, once per process.

const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { tempDir } = require("./run-app");

let built = null;

function javaHome() {
  const javac = fs.realpathSync(execFileSync("sh", ["-c", "command -v javac"], { encoding: "utf8" }).trim());
  return path.dirname(path.dirname(javac));
}

/** @returns {{ jar: string, java: string }} */
function fakeServerJar() {
  if (built) return built;
  const dir = tempDir("wb-java-");
  const classes = path.join(dir, "classes");
  execFileSync("javac", ["-encoding", "UTF-8", "-d", classes, path.join(__dirname, "..", "fixtures", "FakeServer.java")]);
  const jar = path.join(dir, "server.jar");
  execFileSync("jar", ["--create", "--file", jar, "--main-class", "FakeServer", "-C", classes, "."]);
  built = { jar, java: path.join(javaHome(), "bin", "java") };
  return built;
}

/**
 * Puts the machine's java where the app looks for the runtime of Java 17 under `root`.
 * @returns {{ jar: string, java: string }}
 */
function installFakeJava(root) {
  const java = fakeServerJar();
  const javaDir = path.join(root, "Local", "Wrenbarrow", "java", "17", "bin");
  fs.mkdirSync(javaDir, { recursive: true });
  fs.symlinkSync(java.java, path.join(javaDir, "java.exe"));
  return java;
}

/**
 * Sets how the fake game server in `folder` behaves from its next command on; the keys are
 * listed in FakeServer.java (start-delay-ms, save-delay-ms, save-confirm, stop-ms, ignore-stop).
 * @param {string} folder @param {Record<string, string | number | boolean>} behaviour
 */
function setFakeBehaviour(folder, behaviour) {
  const lines = Object.entries(behaviour).map(([k, v]) => `${k}=${v}\n`);
  fs.writeFileSync(path.join(folder, "fake-server.properties"), lines.join(""));
}

module.exports = { fakeServerJar, installFakeJava, setFakeBehaviour };
