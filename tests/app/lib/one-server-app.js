"use strict";

// An app folder whose settings list one game server (the fake), ready to start, for tests
// that run the shipped app in child processes, one run after another over the same folders.

const fs = require("node:fs");
const path = require("node:path");
const { makeAppDir, runApp } = require("./run-app");
const { installFakeJava } = require("./java");

/** @param {string} id @param {string} name */
function appWithOneServer(id, name) {
  const dirs = makeAppDir();
  const java = installFakeJava(dirs.root);
  const folder = path.join(dirs.root, "Documents", "Wrenbarrow", name);
  fs.mkdirSync(folder, { recursive: true });
  fs.copyFileSync(java.jar, path.join(folder, "server.jar"));
  fs.writeFileSync(path.join(folder, "eula.txt"), "eula=true\n");
  // A port of its own, so a run beside other tests never meets another remote console.
  const port = 20000 + (process.pid % 20000);
  fs.writeFileSync(path.join(folder, "server.properties"), `server-port=${port}\n`);
  const userData = path.join(dirs.root, "userData");
  fs.mkdirSync(userData);
  fs.writeFileSync(path.join(userData, "settings.json"), JSON.stringify({ servers: [{ id, name, folder, gameVersion: "1.20.1", software: "vanilla" }], remoteConsoleConsent: true }));
  return {
    folder,
    port,
    userData,
    /**
     * Runs the app over these folders, playing the actions in order (see standin/driver.js).
     * @param {any[]} actions @param {Record<string, number>} [limits] waits shortened for this run
     */
    run: (actions, limits = {}) => runApp({ scenario: "actions", ...dirs, env: { WB_ACTIONS: JSON.stringify(actions), WB_LIMITS: JSON.stringify(limits) } }),
    /** What the game server was sent, on its console and its remote console. */
    commands: () => fs.readFileSync(path.join(folder, "commands.log"), "utf8").trim().split("\n"),
  };
}

module.exports = { appWithOneServer };
