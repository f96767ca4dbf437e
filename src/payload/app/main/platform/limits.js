"use strict";

// Owns the waits and time limits of the main process; tests shorten them.

const limits = {
  stopQuietMs: 30000,
  rconMs: 10000,
  outsideCheckMs: 5000,
  saveWaitMs: 15000,
  folderHeldMs: 5000,
  firewallMs: 130000,
  helperMs: 20000,
  loaderInstallMs: 15 * 60 * 1000,
  // As often as the router's own leases are renewed.
  helperRecheckMs: 60000,
  requestTimeoutMs: 30000,
  versionCacheMs: 10 * 60 * 1000,
  crashRestartDelayMs: 5000,
  crashWindowMs: 10 * 60 * 1000,
  crashRestartBusyMs: 30 * 60 * 1000,
  stopWarningMs: 5000,
  playerCheckMs: 5 * 60 * 1000,
  backupCheckMs: 60 * 1000,
  firstBackupCheckMs: 60 * 60 * 1000,
  hangCheckMs: 60 * 1000,
  historySampleMs: 60 * 1000,
  scheduleCheckMs: 15 * 1000,
  sleepCheckMs: 60 * 1000,
  sleepMinuteMs: 60 * 1000,
  webhookTimeoutMs: 15000,
  webhookGapMs: 1000,
  webhookRetryMs: 5000,
};

module.exports = { limits };
