"use strict";

// Owns the app's life cycle: one instance, setting up the window and tray, and quitting only after the servers have stopped.

const { startupFailure, markSetUpDone } = require("./startup-report");
const { app, ipcMain } = require("electron");
const { settings, loadSettings } = require("./settings");
const { isRunning } = require("./runtimes");
const { stopServer } = require("./server-process");
const { releaseNetwork } = require("./port-opening");
const { handleAction } = require("./actions");
const { createWindow, showWindow, allowClose, relayConsole } = require("./main-window");
const { createTray, removeTray } = require("./tray");
const { watchForCrashes, stopRestarts } = require("./crash-restart");
const { watchPlayers } = require("./players");
const { watchResources } = require("./resources");
const { startedAtSignIn, startChosenServers } = require("./app-start");
const { watchBackupSchedule, finishScheduledBackups } = require("./backup-schedule");

let shutDown = false;

async function shutdown() {
  stopRestarts();
  const running = settings.servers.filter(isRunning);
  await Promise.allSettled(running.map((s) => stopServer(s)));
  await finishScheduledBackups();
  await Promise.allSettled(settings.servers.map((s) => releaseNetwork(s)));
}

function setUp() {
  createWindow(startedAtSignIn());
  createTray(showWindow);
  markSetUpDone();
  startChosenServers();
}

function startApp() {
  if (!app.requestSingleInstanceLock()) {
    app.quit();
    return;
  }
  loadSettings();
  relayConsole();
  watchForCrashes();
  watchPlayers();
  watchResources();
  watchBackupSchedule();
  ipcMain.handle("action", handleAction);
  app.on("second-instance", showWindow);
  app.on("window-all-closed", () => {
    // The tray keeps the app alive; quitting goes through before-quit.
  });
  app.on("before-quit", (event) => {
    allowClose();
    if (shutDown) return;
    event.preventDefault();
    shutdown().finally(() => {
      shutDown = true;
      removeTray();
      app.quit();
    });
  });
  app.whenReady().then(setUp).catch(startupFailure);
}

module.exports = { startApp };
