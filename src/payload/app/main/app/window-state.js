"use strict";

// Owns the state the window draws from: every server as the window sees it, and the app's own facts.

const fs = require("node:fs");
const { errorText } = require("../platform/error-text");
const { documentsRoot, backupsRoot } = require("../platform/paths");
const { VERSION } = require("../platform/version");
const { SOFTWARE, settings, settingsStatus } = require("../servers/settings");
const { resolveJava, javaRoot, installedMajors, javaMajorsFor } = require("../java/java");
const { javaFetchesInProgress } = require("../java/java-fetch");
const { startsAtSignIn } = require("./app-start");
const { propertyForm } = require("../servers/properties");
const { EULA_URL, eulaAccepted } = require("../servers/eula");
const { runtimeOf } = require("../servers/runtimes");
const { WORK, workOn } = require("../servers/server-work");
const { shareAddress, listeningPort } = require("../network/network-state");
const { installsInProgress } = require("../software/create-server");
const { versionChangesInProgress } = require("../software/version-change");
const { recoveryNotices } = require("../worlds/backups");
const { heldRule } = require("../network/firewall");

/** @typedef {import("../servers/settings").Server} Server */

/** @param {Server} s */
function publicServer(s) {
  const rt = runtimeOf(s.id);
  let java = "";
  let javaError = "";
  try {
    java = resolveJava(s);
  } catch (err) {
    javaError = errorText(err);
  }
  let port = 25565;
  try {
    port = listeningPort(s);
  } catch {}
  return {
    id: s.id,
    name: s.name,
    folder: s.folder,
    folderExists: fs.existsSync(s.folder),
    software: s.software,
    softwareName: SOFTWARE[/** @type {keyof typeof SOFTWARE} */ (s.software)] || s.software,
    gameVersion: s.gameVersion,
    build: s.build,
    memoryMb: s.memoryMb,
    javaPath: s.javaPath,
    crashRestart: s.crashRestart !== false,
    autoStart: s.autoStart === true,
    java,
    javaError,
    // The major to offer fetching when the automatic choice found none.
    javaMissing: javaError && !s.javaPath ? javaMajorsFor(s.gameVersion)?.[0] ?? null : null,
    port,
    eulaAccepted: eulaAccepted(s),
    status: rt.status,
    busy: workOn(s),
    backingUp: workOn(s) === WORK.backup,
    startedAt: rt.startedAt,
    lastError: rt.lastError,
    portOpen: rt.net.open,
    firewallRule: !!heldRule(s),
    shareAddress: shareAddress(s),
  };
}

function publicState() {
  return {
    version: VERSION,
    documents: documentsRoot(),
    backups: backupsRoot(),
    javaRoot: javaRoot(),
    javaInstalled: installedMajors(),
    javaFetches: javaFetchesInProgress(),
    notice: [settingsStatus.notice, ...recoveryNotices].filter(Boolean).join("\n"),
    selectedId: settings.selectedId,
    hostingUrl: settings.hostingUrl,
    startAtSignIn: startsAtSignIn(),
    eulaUrl: EULA_URL,
    installs: installsInProgress(),
    versionChanges: versionChangesInProgress(),
    properties: propertyForm(),
    servers: settings.servers.map(publicServer),
  };
}

module.exports = { publicServer, publicState };
