"use strict";

// Owns the state the window draws from: every server as the window sees it, and the app's own facts.

const fsp = require("node:fs/promises");
const { errorText } = require("../platform/error-text");
const { documentsRoot, serversRoot } = require("../platform/paths");
const { syncRootOf } = require("../platform/synced-folders");
const { VERSION } = require("../platform/version");
const { SOFTWARE, settings, settingsStatus } = require("../servers/settings");
const { javaPrograms, resolveJava, javaRoot, installedMajors, javaMajorsFor } = require("../java/java");
const { javaFetchesInProgress } = require("../java/java-fetch");
const { startsAtSignIn } = require("./app-start");
const { propertyForm, readPropertiesTextAsync, serverPort } = require("../servers/properties");
const { EULA_URL, eulaAcceptedAsync } = require("../servers/eula");
const { runtimeOf } = require("../servers/runtimes");
const { WORK, workOn } = require("../servers/server-work");
const { shareAddress } = require("../network/network-state");
const { portView } = require("../network/port-state");
const { installsInProgress } = require("../software/create-server");
const { versionChangesInProgress } = require("../software/version-change");
const { recoveryNotices, backupsHomeOf } = require("../worlds/backups");
const { heldRule } = require("../network/firewall");
const { hangMinutesOf } = require("../care/hang-watchdog");
const { sleepMinutesOf } = require("../sleep/server-sleep");
const { quitStatus } = require("./quit-status");
const { undoOfferOf } = require("../mods/start-after-change");

/** @typedef {import("../servers/settings").Server} Server */

/**
 * A server as the window shows it. The status poll calls this every 2 s, so the files it
 * needs are read without blocking: a folder on a drive that sleeps or has gone only delays
 * the answer, never the window.
 * @param {Server} s @param {import("../java/java").Exists} [javaExists] the Java programs found, when the caller looked already
 */
async function publicServer(s, javaExists) {
  const rt = runtimeOf(s.id);
  const exists = javaExists ?? (await javaPrograms([s]));
  const [folderExists, properties, eula] = await Promise.all([
    fsp.stat(s.folder).then((st) => st.isDirectory(), () => false),
    readPropertiesTextAsync(s).catch(() => null),
    eulaAcceptedAsync(s),
  ]);
  const net = portView(s.id);
  let java = "";
  let javaError = "";
  try {
    java = resolveJava(s, exists);
  } catch (err) {
    javaError = errorText(err);
  }
  const port = rt.port ?? (properties === null ? 25565 : serverPort(s, properties));
  return {
    id: s.id,
    name: s.name,
    folder: s.folder,
    folderExists,
    software: s.software,
    softwareName: SOFTWARE[/** @type {keyof typeof SOFTWARE} */ (s.software)] || s.software,
    gameVersion: s.gameVersion,
    loaderVersion: s.loaderVersion ?? "",
    build: s.build,
    memoryMb: s.memoryMb,
    javaPath: s.javaPath,
    crashRestart: s.crashRestart !== false,
    autoStart: s.autoStart === true,
    hangMinutes: hangMinutesOf(s),
    sleepAfterMin: sleepMinutesOf(s),
    java,
    javaError,
    javaMissing: javaError && !s.javaPath ? javaMajorsFor(s.gameVersion)?.[0] ?? null : null,
    port,
    eulaAccepted: eula,
    status: rt.status,
    busy: workOn(s),
    backingUp: workOn(s) === WORK.backup,
    progress: rt.progress,
    backupsFolder: backupsHomeOf(s),
    syncedBy: syncRootOf(s.folder) ?? syncRootOf(backupsHomeOf(s)),
    startedAt: rt.startedAt,
    // A start refused for want of Java says nothing once Java is there.
    lastError: rt.lastErrorNeedsJava && java ? "" : rt.lastError,
    hungSince: rt.hungSince,
    restartAt: rt.restartAt,
    crashedAt: rt.crashedAt,
    // Shown while the wake it caused lasts.
    wokeBy: rt.status === "starting" || rt.status === "running" ? rt.wokeBy : null,
    undoOffer: undoOfferOf(s),
    portOpen: net.open,
    portError: net.reopenError,
    firewallRule: !!heldRule(s, { port, javaExists: exists }),
    shareAddress: shareAddress(s, port),
  };
}

async function publicState() {
  const javaExists = await javaPrograms(settings.servers);
  return {
    version: VERSION,
    documents: documentsRoot(),
    newServersFolder: serversRoot(),
    newServersSynced: syncRootOf(documentsRoot()),
    javaRoot: javaRoot(),
    javaInstalled: installedMajors(javaExists),
    javaFetches: javaFetchesInProgress(),
    notice: [settingsStatus.notice, ...recoveryNotices].filter(Boolean).join("\n"),
    selectedId: settings.selectedId,
    hostingUrl: settings.hostingUrl,
    startAtSignIn: startsAtSignIn(),
    sleepWhenEmpty: settings.sleepWhenEmpty,
    remoteConsoleConsent: settings.remoteConsoleConsent === true,
    eulaUrl: EULA_URL,
    installs: installsInProgress(),
    versionChanges: versionChangesInProgress(),
    properties: propertyForm(),
    servers: await Promise.all(settings.servers.map((s) => publicServer(s, javaExists))),
    quitting: quitStatus(),
  };
}

module.exports = { publicServer, publicState };
