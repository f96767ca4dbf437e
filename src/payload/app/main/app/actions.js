"use strict";

// Owns the table of named actions the window may call: each name maps to one module's function.

const { asText } = require("../platform/error-text");
const { objectArg, gameVersionArg } = require("../platform/input-checks");
const { serverArg, selectServer, setHostingUrl } = require("../servers/settings");
const { dismissNotice } = require("../servers/runtimes");
const { cancelRestart } = require("../servers/crash-restart");
const { putBackOffered, dismissUndoOffer } = require("../mods/start-after-change");
const { consoleTail } = require("./console-relay");
const { publicState } = require("./window-state");
const { listVersions } = require("../software/publishers");
const { createServer, cancelCreate } = require("../software/create-server");
const { isLoader, listLoaderVersions } = require("../software/loader-publishers");
const { importServer } = require("../software/server-import");
const { updateServer, removeServer } = require("./server-edits");
const { acceptEula } = require("../servers/eula");
const { sendCommand } = require("../servers/server-process");
const { startFromWindow } = require("../servers/user-start");
const { setRemoteConsoleConsent } = require("../servers/remote-console");
const { onlinePlayers, checkPlayers, kickPlayer } = require("../servers/players");
const { playerLists, changeList, setWhitelist } = require("../servers/player-lists");
const { resourceUse } = require("../servers/resources");
const { historyOf } = require("../care/server-history");
const { serverSchedule, setServerSchedule } = require("../care/server-schedule");
const { noticeSettings, setNoticeSettings, setWebhook, testWebhook } = require("../notices/notifications");
const { fetchJava, cancelJavaFetch } = require("../java/java-fetch");
const { setStartAtSignIn } = require("./app-start");
const { setSleepWhenEmpty } = require("../servers/keep-awake");
const { backupSchedule, setBackupSchedule, backupFates, pinBackup } = require("../worlds/backup-schedule");
const { readProperties, saveProperties } = require("../servers/properties");
const { changeVersion, cancelVersionChange } = require("../software/version-change");
const { listFiles, readTextFile, writeTextFile, openServerFolder } = require("../servers/server-files");
const { moveServerOutOfSync } = require("../worlds/server-move");
const { backupMirror, setBackupMirror } = require("../worlds/backup-mirror");
const { backupsHomeOf, listBackups, backupServer, restoreBackup, importWorldZip, exportWorldZip, deleteBackup, verifyBackup, openBackupsFolder } = require("../worlds/backups");
const { publicNet } = require("../network/network-state");
const { openPort, closePort, removeFirewallRule } = require("../network/port-opening");
const { setDomain, checkDomain, updateDomain } = require("../network/server-domain");
const { openExternal } = require("./outside-links");
const { reportWindowReady, isFromOurWindow } = require("./main-window");
const { pickJavaProgram } = require("../java/java-choice");
const { pickZipToOpen, pickZipToSave, pickModpackToOpen } = require("./zip-pickers");
const { importModpack } = require("../mods/modpack-import");
const { findModpacks, createFromModrinth } = require("../mods/modpack-download");
const { stopOrEndSleep } = require("../sleep/server-sleep");
const { searchMods, modsPageFacts } = require("../mods/mod-search");
const { modUpdates } = require("../mods/mod-updates");
const { installMod, updateMod, removeMod, cancelModChange } = require("../mods/mod-changes");

/** @type {Record<string, (value: any) => unknown>} */
const actions = {
  state: () => publicState(),
  startupReady: () => reportWindowReady(),
  select: (v) => selectServer(serverArg(v)),
  versions: (v) => listVersions(objectArg(v).software),
  createServer: (v) => createServer(objectArg(v)),
  cancelCreate: (v) => cancelCreate(objectArg(v).key),
  loaderVersions: (v) => {
    const { software, gameVersion } = objectArg(v);
    if (!isLoader(software)) throw new Error("서버 종류를 골라 주세요.");
    return listLoaderVersions(software, gameVersionArg(gameVersion));
  },
  importServer: () => importServer(),
  importModpack: async () => {
    const pack = await pickModpackToOpen();
    return pack ? importModpack(pack) : null;
  },
  searchModpacks: (v) => findModpacks(objectArg(v)),
  createFromModpack: (v) => createFromModrinth(objectArg(v).projectId),
  updateServer: (v) => updateServer(serverArg(v), v),
  removeServer: (v) => removeServer(serverArg(v), v),
  acceptEula: (v) => acceptEula(serverArg(v)),
  start: (v) => startFromWindow(serverArg(v)),
  stop: (v) => stopOrEndSleep(serverArg(v)),
  cancelRestart: (v) => cancelRestart(serverArg(v)),
  dismissNotice: (v) => dismissNotice(serverArg(v)),
  putBackModSet: (v) => putBackOffered(serverArg(v)),
  dismissUndoOffer: (v) => dismissUndoOffer(serverArg(v)),
  command: (v) => sendCommand(serverArg(v), v.text),
  consoleLog: (v) => consoleTail(serverArg(v)),
  players: (v) => onlinePlayers(serverArg(v)),
  checkPlayers: (v) => checkPlayers(serverArg(v)),
  kick: (v) => kickPlayer(serverArg(v), v.player),
  playerLists: (v) => playerLists(serverArg(v)),
  changeList: (v) => changeList(serverArg(v), v.action, v.player),
  setWhitelist: (v) => setWhitelist(serverArg(v), v.on),
  resources: (v) => resourceUse(serverArg(v)),
  history: (v) => historyOf(serverArg(v).id),
  properties: (v) => readProperties(serverArg(v)),
  saveProperties: (v) => saveProperties(serverArg(v), objectArg(v.values)),
  changeVersion: (v) => changeVersion(serverArg(v), v),
  cancelVersionChange: (v) => cancelVersionChange(serverArg(v)),
  listFiles: (v) => listFiles(serverArg(v), v.path),
  readFile: (v) => readTextFile(serverArg(v), v.path),
  writeFile: (v) => writeTextFile(serverArg(v), v.path, v.text, v.version),
  openFolder: (v) => openServerFolder(serverArg(v), v.path),
  backups: (v) => listBackups(serverArg(v)),
  backup: (v) => backupServer(serverArg(v), "", v.note),
  verifyBackup: (v) => verifyBackup(serverArg(v), v.name),
  restore: (v) => restoreBackup(serverArg(v), v.name),
  deleteBackup: (v) => deleteBackup(serverArg(v), v.name),
  openBackups: (v) => openBackupsFolder(serverArg(v)),
  backupSchedule: (v) => backupSchedule(serverArg(v)),
  setBackupSchedule: (v) => setBackupSchedule(serverArg(v), v),
  pinBackup: (v) => pinBackup(serverArg(v), v),
  backupFates: (v) => backupFates(serverArg(v)),
  moveServerOutOfSync: (v) => moveServerOutOfSync(serverArg(v)),
  importWorld: async (v) => {
    const s = serverArg(v);
    const zip = await pickZipToOpen();
    return zip ? importWorldZip(s, zip) : null;
  },
  exportWorld: async (v) => {
    const s = serverArg(v);
    const zip = await pickZipToSave(`${s.name}.zip`);
    return zip ? exportWorldZip(s, v.name, zip) : null;
  },
  mods: (v) => modsPageFacts(serverArg(v)),
  searchMods: (v) => searchMods(serverArg(v), v),
  modUpdates: (v) => modUpdates(serverArg(v)),
  installMod: (v) => installMod(serverArg(v), v.projectId),
  updateMod: (v) => updateMod(serverArg(v), v.projectId),
  removeMod: (v) => removeMod(serverArg(v), v.file),
  cancelModChange: (v) => cancelModChange(serverArg(v)),
  backupMirror: (v) => backupMirror(serverArg(v)),
  setBackupMirror: (v) => {
    const s = serverArg(v);
    return setBackupMirror(s, v, backupsHomeOf(s));
  },
  serverSchedule: (v) => serverSchedule(serverArg(v)),
  setServerSchedule: (v) => setServerSchedule(serverArg(v), v),
  network: (v) => publicNet(serverArg(v)),
  openPort: (v) => openPort(serverArg(v), v),
  closePort: (v) => closePort(serverArg(v)),
  removeFirewallRule: (v) => removeFirewallRule(serverArg(v)),
  setDomain: (v) => setDomain(serverArg(v), v),
  checkDomain: (v) => checkDomain(serverArg(v)),
  updateDomain: (v) => updateDomain(serverArg(v), v),
  setHostingUrl: (v) => setHostingUrl(v),
  setStartAtSignIn: (v) => setStartAtSignIn(v),
  setSleepWhenEmpty: (v) => setSleepWhenEmpty(v),
  setRemoteConsoleConsent: (v) => setRemoteConsoleConsent(v),
  notices: () => noticeSettings(),
  setNotices: (v) => setNoticeSettings(v),
  setWebhook: (v) => setWebhook(v),
  testWebhook: () => testWebhook(),
  openExternal: (v) => openExternal(v),
  pickJava: () => pickJavaProgram(),
  fetchJava: (v) => fetchJava(objectArg(v).major),
  cancelJavaFetch: (v) => cancelJavaFetch(objectArg(v).major),
};

/**
 * @param {Electron.IpcMainInvokeEvent} event @param {unknown} name @param {unknown} value
 */
async function handleAction(event, name, value) {
  if (!isFromOurWindow(event)) throw new Error("알 수 없는 화면의 요청입니다.");
  if (typeof name !== "string" || !Object.prototype.hasOwnProperty.call(actions, name)) throw new Error(`알 수 없는 요청입니다: ${asText(name)}`);
  return actions[name](value);
}

module.exports = { handleAction };
