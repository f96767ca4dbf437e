"use strict";

// Owns the backups taken without the user: every N hours while a server runs and, when chosen,
// one at each requested stop; then the retention, and only after a backup that succeeded;
// and the daily check that each server's newest backup still reads as it was made.

const { limits } = require("../platform/limits");
const { errorText } = require("../platform/error-text");
const { isObject, objectArg, intArg } = require("../platform/input-checks");
const { settings, changeServer } = require("../servers/settings");
const { appendLog, serverEvents, existingRuntime } = require("../servers/runtimes");
const { backupServer, listBackups, deleteBackup, verifyBackup, leftOutText } = require("./backups");
const { backupsToDelete, retentionPlan } = require("./backup-retention");
const { tellUser } = require("../notices/notifications");

/**
 * @typedef {import("../servers/settings").Server} Server
 * @typedef {{ everyHours: number, onStop: boolean, keep: number, keepDays: number, keepWeeks: number, maxTotalMb: number }} BackupSchedule
 * @typedef {"everyHours" | "keep" | "keepDays" | "keepWeeks" | "maxTotalMb"} ScheduleNumber
 */

const HOUR_MS = 60 * 60 * 1000;
/** Every 6 hours, ten backups reach back two and a half days; then a week of days and a month of weeks. @type {BackupSchedule} */
const DEFAULT_SCHEDULE = { everyHours: 6, onStop: false, keep: 10, keepDays: 7, keepWeeks: 4, maxTotalMb: 0 };
/** @type {Record<ScheduleNumber, [number, number]>} */
const LIMITS = { everyHours: [0, 168], keep: [1, 100], keepDays: [0, 365], keepWeeks: [0, 520], maxTotalMb: [0, 100 * 1024 * 1024] };
/** @type {Record<ScheduleNumber, string>} */
const WHAT = { everyHours: "백업 간격(시간)", keep: "남길 자동 백업 수", keepDays: "하루 하나씩 남길 날 수", keepWeeks: "한 주 하나씩 남길 주 수", maxTotalMb: "백업 전체 용량(MB)" };

/** When the next backup is due, for each running server with a schedule. @type {Map<string, number>} */
const nextDue = new Map();
/** @type {Map<string, { at: string, ok: boolean, message: string }>} */
const lastRun = new Map();
/** When each server's newest backup is next checked. @type {Map<string, number>} */
const checkDue = new Map();
/** @type {Map<string, { at: string, name: string, ok: boolean, message: string }>} */
const lastCheck = new Map();
const DAY_MS = 24 * HOUR_MS;
/** @type {Set<Promise<void>>} */
const underWay = new Set();
/** @type {ReturnType<typeof setInterval> | null} */
let dueCheck = null;
let quitting = false;

/** @param {Server} s @returns {BackupSchedule} */
function scheduleOf(s) {
  const v = isObject(s.backupSchedule) ? s.backupSchedule : {};
  /** @param {ScheduleNumber} key */
  const num = (key) => (Number.isInteger(v[key]) && v[key] >= LIMITS[key][0] && v[key] <= LIMITS[key][1] ? v[key] : DEFAULT_SCHEDULE[key]);
  return { everyHours: num("everyHours"), onStop: v.onStop === true, keep: num("keep"), keepDays: num("keepDays"), keepWeeks: num("keepWeeks"), maxTotalMb: num("maxTotalMb") };
}

/** @param {Server} s @param {string} [made] */
function retentionRule(s, made) {
  const rule = scheduleOf(s);
  return {
    keep: rule.keep,
    keepDays: rule.keepDays,
    keepWeeks: rule.keepWeeks,
    maxTotalBytes: rule.maxTotalMb * 1024 * 1024,
    automatic: namesOf(s, "automaticBackups"),
    pinned: new Set(namesOf(s, "pinnedBackups")),
    made,
  };
}

/** @param {Server} s @param {"automaticBackups" | "pinnedBackups"} key @returns {string[]} */
function namesOf(s, key) {
  const v = s[key];
  return Array.isArray(v) ? v.filter((n) => typeof n === "string") : [];
}

/** @param {Server} s @param {number} from */
function arm(s, from) {
  const every = scheduleOf(s).everyHours;
  // A server left running outside the app has no console here to save its world through: each backup would fail.
  if (every > 0 && existingRuntime(s.id)?.proc) nextDue.set(s.id, from + every * HOUR_MS);
  else nextDue.delete(s.id);
}

function runWhatIsDue() {
  const now = Date.now();
  for (const s of settings.servers) {
    // Not at once at start: the first hour belongs to starting the servers.
    if (!checkDue.has(s.id)) checkDue.set(s.id, now + limits.firstBackupCheckMs);
    if (now >= /** @type {number} */ (checkDue.get(s.id))) {
      checkDue.set(s.id, now + DAY_MS);
      checkNewest(s).catch(() => {});
    }
    const due = nextDue.get(s.id);
    if (due === undefined || now < due) continue;
    arm(s, now);
    runAutomatic(s);
  }
}

/** @param {Server} s */
async function checkNewest(s) {
  const newest = (await listBackups(s))[0];
  // Nothing to check yet: the first backup is checked as soon as it is there.
  if (!newest) {
    checkDue.set(s.id, Date.now());
    return;
  }
  const at = new Date().toISOString();
  try {
    const r = await verifyBackup(s, newest.name);
    const message = r.problems.map((p) => p.problem).join("\n");
    lastCheck.set(s.id, { at, name: newest.name, ok: !message, message });
    if (message) tellUser("backupFailed", `'${s.name}' 서버의 최근 백업에 문제가 있습니다`, message);
  } catch (err) {
    lastCheck.set(s.id, { at, name: newest.name, ok: false, message: errorText(err) });
  }
}

/** @param {Server} s */
function runAutomatic(s) {
  const run = backUpAndPrune(s).finally(() => underWay.delete(run));
  underWay.add(run);
}

/** @param {Server} s */
async function backUpAndPrune(s) {
  let name;
  let leftOut;
  try {
    ({ name, leftOut } = await backupServer(s));
  } catch (err) {
    // A failed backup deletes nothing: the older ones may be all there is.
    lastRun.set(s.id, { at: new Date().toISOString(), ok: false, message: errorText(err) });
    appendLog(s, `[Wrenbarrow] 자동 백업을 하지 못했습니다: ${errorText(err)}`);
    tellUser("backupFailed", `'${s.name}' 서버를 자동으로 백업하지 못했습니다`, errorText(err));
    return;
  }
  changeServer(s, { automaticBackups: [...namesOf(s, "automaticBackups"), name] });
  try {
    await prune(s, name);
  } catch (err) {
    appendLog(s, `[Wrenbarrow] 오래된 자동 백업을 정리하지 못했습니다: ${errorText(err)}`);
  }
  lastRun.set(s.id, { at: new Date().toISOString(), ok: true, message: leftOut.length ? `${name}. ${leftOutText(leftOut)}` : name });
}

/**
 * Deleting takes seconds per backup: meanwhile the user may pin one and another backup may be
 * added, so the lists are read again rather than written back from a copy.
 * @param {Server} s @param {string} made the backup of this run
 */
async function prune(s, made) {
  const known = [...namesOf(s, "automaticBackups"), ...namesOf(s, "pinnedBackups")];
  const list = await listBackups(s);
  const present = new Set(list.map((b) => b.name));
  // Names the user deleted meanwhile are forgotten.
  const gone = new Set(known.filter((n) => !present.has(n)));
  const doomed = backupsToDelete(list, retentionRule(s, made));
  const deleted = new Set();
  try {
    for (const name of doomed) {
      if (namesOf(s, "pinnedBackups").includes(name)) continue;
      await deleteBackup(s, name);
      deleted.add(name);
    }
  } finally {
    const kept = (/** @type {string} */ n) => !deleted.has(n) && !gone.has(n);
    changeServer(s, { automaticBackups: namesOf(s, "automaticBackups").filter(kept), pinnedBackups: namesOf(s, "pinnedBackups").filter(kept) });
    if (deleted.size) appendLog(s, `[Wrenbarrow] 오래된 자동 백업 ${deleted.size}개를 지웠습니다: ${[...deleted].join(", ")}`);
  }
}

function watchBackupSchedule() {
  serverEvents.on("started", (/** @type {Server} */ s) => arm(s, Date.now()));
  serverEvents.on("ended", (/** @type {Server} */ s, /** @type {{ unrequested: boolean, cameUp: boolean }} */ end) => {
    nextDue.delete(s.id);
    // After a crash the restart comes first; a backup would hold the server back. A server that
    // never finished starting left its world as the last backup found it.
    if (!end.unrequested && end.cameUp && scheduleOf(s).onStop) runAutomatic(s);
  });
  dueCheck = setInterval(runWhatIsDue, limits.backupCheckMs);
  // The app's own life keeps the process going; this check alone should not.
  dueCheck.unref();
}

/** The app is quitting: no backup falls due while the servers take their time to stop. */
function stopBackupSchedule() {
  quitting = true;
  if (dueCheck) clearInterval(dueCheck);
  nextDue.clear();
}

/** The backups of the last stops are waited for. */
async function finishScheduledBackups() {
  stopBackupSchedule();
  await Promise.allSettled([...underWay]);
}

/** The server is off the list. @param {Server} s */
function forgetSchedule(s) {
  nextDue.delete(s.id);
  lastRun.delete(s.id);
  checkDue.delete(s.id);
  lastCheck.delete(s.id);
}

/** @param {Server} s */
function backupSchedule(s) {
  const due = nextDue.get(s.id);
  return {
    ...scheduleOf(s),
    nextAt: due === undefined ? null : new Date(due).toISOString(),
    automatic: namesOf(s, "automaticBackups"),
    pinned: namesOf(s, "pinnedBackups"),
    last: lastRun.get(s.id) ?? null,
    lastCheck: lastCheck.get(s.id) ?? null,
  };
}

/** @param {Server} s @param {unknown} value */
function setBackupSchedule(s, value) {
  const v = objectArg(value);
  if (typeof v.onStop !== "boolean") throw new Error("잘못된 요청입니다.");
  const current = scheduleOf(s);
  // A request that leaves a number out keeps it as it is.
  /** @param {ScheduleNumber} key */
  const num = (key) => (v[key] === undefined ? current[key] : intArg(v[key], WHAT[key], ...LIMITS[key]));
  changeServer(s, { backupSchedule: { everyHours: num("everyHours"), onStop: v.onStop, keep: num("keep"), keepDays: num("keepDays"), keepWeeks: num("keepWeeks"), maxTotalMb: num("maxTotalMb") } });
  if (!quitting) arm(s, Date.now());
  return backupSchedule(s);
}

/**
 * What the next clean-up does with each automatic backup, for the page to show.
 * @param {Server} s @returns {Promise<Record<string, import("./backup-retention").Fate>>}
 */
async function backupFates(s) {
  return Object.fromEntries(retentionPlan(await listBackups(s), retentionRule(s)));
}

/** @param {Server} s @param {unknown} value */
async function pinBackup(s, value) {
  const v = objectArg(value);
  if (typeof v.pinned !== "boolean") throw new Error("잘못된 요청입니다.");
  const name = v.name;
  if (typeof name !== "string" || !(await listBackups(s)).some((b) => b.name === name)) throw new Error("백업을 찾을 수 없습니다.");
  const others = namesOf(s, "pinnedBackups").filter((n) => n !== name);
  changeServer(s, { pinnedBackups: v.pinned ? [...others, name] : others });
  return backupSchedule(s);
}

module.exports = { watchBackupSchedule, stopBackupSchedule, finishScheduledBackups, forgetSchedule, backupSchedule, setBackupSchedule, backupFates, pinBackup };
