"use strict";

// Owns the app's life cycle: one instance, putting right what an ended run left, setting up the
// window and tray, and quitting (also when Windows ends the session) only after the backups and
// restores under way have finished and the servers have saved and stopped.

const { startupFailure, markSetUpDone } = require("./startup-report");
const { app, ipcMain } = require("electron");
const { settings, loadSettings, changeSettings } = require("../servers/settings");
const { isRunning } = require("../servers/runtimes");
const { portView } = require("../network/port-state");
const { stopServer, sendRaw } = require("../servers/server-process");
const { findServersLeftRunning } = require("../servers/left-running");
const { recoverBackups } = require("../worlds/backups");
const { removeDownloadLeftovers } = require("../software/version-change");
const { releaseNetwork, removeStaleMappings } = require("../network/port-opening");
const { handleAction } = require("./actions");
const { createWindow, showWindow, allowClose, shownContents, setWindowTitle, dialogParent } = require("./main-window");
const { relayConsole } = require("./console-relay");
const { createTray, showWaiting, removeTray } = require("./tray");
const { followServersInTray } = require("./tray-menu");
const { setQuitStatus } = require("./quit-status");
const { stopWithWarning } = require("../servers/user-stop");
const { workUnderWay, allWorkDone } = require("../servers/server-work");
const { markQuitting } = require("../servers/quitting");
const { notify } = require("../platform/balloons");
const { dialogsOver, askUser } = require("../platform/dialogs");
const { watchForCrashes, stopRestarts } = require("../servers/crash-restart");
const { watchStartsAfterChange } = require("../mods/start-after-change");
const { followStarts } = require("../network/port-follow");
const { watchPlayers } = require("../servers/players");
const { watchKeepAwake } = require("../servers/keep-awake");
const { watchResources } = require("../servers/resources");
const { startedAtSignIn, startChosenServers } = require("./app-start");
const { watchBackupSchedule, stopBackupSchedule, finishScheduledBackups } = require("../worlds/backup-schedule");
const { watchForHangs, stopHangWatch } = require("../care/hang-watchdog");
const { watchHistory, stopHistory } = require("../care/history-sampler");
const { watchServerSchedules, stopServerSchedules } = require("../care/server-schedule");
const { watchForNotices, stopNotices } = require("../notices/notifications");
const { watchForSleep, endAllSleep } = require("../sleep/server-sleep");

let shutDown = false;
/** @type {Promise<void> | null} */
let shuttingDown = null;
/** Once Windows ends the session nobody is there to answer a question. */
let sessionEnding = false;

/** Nothing falls due, starts again or is told once the app is on its way out; the history is kept. */
function stopTimedWork() {
  stopRestarts();
  stopBackupSchedule();
  stopHangWatch();
  stopHistory();
  stopServerSchedules();
  stopNotices();
}

function shutdown() {
  shuttingDown ??= (async () => {
    markQuitting();
    stopTimedWork();
    await endAllSleep();
    const labels = workUnderWay();
    if (labels.length) {
      announceQuit(`${labels.join(", ")} 작업이 끝나기를 기다리는 중…`);
      await allWorkDone();
    }
    const running = settings.servers.filter(isRunning);
    if (running.length) announceQuit("서버가 월드를 저장하고 꺼지기를 기다리는 중…");
    // Players get the same warning as at a stop, unless Windows is ending the session and there is no time.
    await Promise.allSettled(running.map((s) => (sessionEnding ? stopServer(s, { canAsk: false }) : stopWithWarning(s))));
    // A backup chosen for each stop has just begun.
    await finishScheduledBackups();
    await releaseAllNetwork();
  })();
  return shuttingDown;
}

/** @param {string} text what quitting waits for, in the tray and the window */
function announceQuit(text) {
  showWaiting(text, showWindow);
  setQuitStatus(text);
}

/** 종료 in the tray: servers that run are stopped only once the user agrees. */
async function askToQuit() {
  const running = settings.servers.filter(isRunning);
  if (running.length) {
    const options = {
      type: /** @type {const} */ ("question"),
      title: "Wrenbarrow",
      buttons: ["서버 끄고 종료", "취소"],
      defaultId: 1,
      cancelId: 1,
      noLink: true,
      message: `실행 중인 서버가 있습니다: ${running.map((s) => `'${s.name}'`).join(", ")}`,
      detail: "종료하면 접속한 사람들에게 '서버가 곧 꺼집니다'라고 알린 뒤, 월드를 저장하고 서버를 끕니다.\n서버를 켜 둔 채 창만 닫으려면 취소하고 창의 닫기 단추를 누르세요.",
    };
    if ((await askUser(options)).response !== 0) return;
  }
  app.quit();
}

/** The first close tells where the app went; the notice is not repeated. */
function closedToTray() {
  if (settings.extra.closeNoticeShown === true) return;
  const running = settings.servers.some(isRunning);
  notify("Wrenbarrow는 알림 영역에서 계속 실행됩니다", `${running ? "켜 둔 서버도 계속 실행됩니다. " : ""}알림 영역의 아이콘을 눌러 다시 열고, 끄려면 아이콘의 메뉴에서 '종료'를 고르세요.`, "info");
  try {
    changeSettings({ extra: { ...settings.extra, closeNoticeShown: true } });
  } catch {}
}

function releaseAllNetwork() {
  return Promise.allSettled(settings.servers.map((s) => releaseNetwork(s)));
}

/** Whether quitting now would cut something short. */
function workLeft() {
  return workUnderWay().length > 0 || settings.servers.some((s) => isRunning(s) || portView(s.id).open);
}

/** Windows asks before it shuts down or signs the user out: the end waits while the servers save. */
/** @param {Electron.WindowSessionEndEvent} event */
function holdSessionEnd(event) {
  if (!workLeft()) return;
  // Windows shows the window's title beside its offer to end the session anyway.
  event.preventDefault();
  sessionEnding = true;
  setWindowTitle("Wrenbarrow - 서버가 월드를 저장하고 꺼지는 중입니다");
  app.quit();
}

/**
 * The session ends now and Windows ends the app right after: too late to hold anything or to
 * quit in order, so each server at least starts saving and the mappings go.
 */
function endWithSession() {
  sessionEnding = true;
  markQuitting();
  stopTimedWork();
  for (const s of settings.servers) sendRaw(s, "stop");
  endAllSleep();
  releaseAllNetwork();
}

/** What an ended run left: half-made backups, a restore halfway, a version change's download, servers still running. */
async function recoverFromEndedRun() {
  for (const s of settings.servers) {
    await recoverBackups(s).catch(() => {});
    await removeDownloadLeftovers(s).catch(() => {});
  }
  await findServersLeftRunning();
}

function setUp() {
  createWindow({ hidden: startedAtSignIn(), onQuerySessionEnd: holdSessionEnd, onSessionEnd: endWithSession, onClosedToTray: closedToTray });
  createTray(showWindow, () => {
    askToQuit().catch(() => {});
  });
  followServersInTray(showWindow);
  markSetUpDone();
  // Best effort: what is not removed now runs out with its lease or is found next time.
  removeStaleMappings(settings.servers).catch(() => {});
}

function startApp() {
  if (!app.requestSingleInstanceLock()) {
    app.quit();
    return;
  }
  loadSettings();
  const recovered = recoverFromEndedRun().catch(() => {});
  relayConsole(shownContents);
  dialogsOver(dialogParent);
  watchForCrashes();
  watchStartsAfterChange();
  followStarts();
  watchPlayers();
  watchKeepAwake();
  watchResources();
  watchBackupSchedule();
  watchForHangs();
  watchHistory();
  watchServerSchedules();
  watchForNotices();
  watchForSleep();
  // Nothing acts on a server before what an ended run left is put right.
  ipcMain.handle("action", async (event, name, value) => {
    await recovered;
    return handleAction(event, name, value);
  });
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
  // A server an ended run left running is found first, so it is not started twice.
  Promise.all([app.whenReady(), recovered]).then(startChosenServers);
}

module.exports = { startApp };
