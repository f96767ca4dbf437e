"use strict";

// Owns the server processes: starting with the chosen Java, the console in and out, and stopping
// without cutting a save short.

const fs = require("node:fs");
const path = require("node:path");
const childProcess = require("node:child_process");
const { StringDecoder } = require("node:string_decoder");
const { limits } = require("../platform/limits");
const { describeFsError, errorText } = require("../platform/error-text");
const { textArg } = require("../platform/input-checks");
const { isFile } = require("../platform/is-file");
const { resolveJava } = require("../java/java");
const { stopAnnounced } = require("./console-lines");
const { eulaAccepted } = require("./eula");
const { serverPort } = require("./properties");
const { runtimeOf, appendLog, serverEvents } = require("./runtimes");
const { workOn, refuseWhileBackingUp } = require("./server-work");
const { releaseNetwork } = require("../network/port-opening");
const { waitForStop } = require("./stop-wait");
const { consoleForStart } = require("./remote-console");
const { keepRecord } = require("./server-records");
const { askToEnd, logForcedEnd } = require("./stop-question");
const { stopOutside } = require("./left-running");
const { refuseWhileQuitting } = require("./quitting");
const { portHolder } = require("./server-ports");

const OUTSIDE_TEXT = "이 서버는 앱 밖에서 아직 실행 중입니다. 먼저 '중지'를 누르세요.";

/** @typedef {import("./settings").Server} Server */

// How much of the console an ended server's report carries.
const LAST_LINES = 8;

/** @param {Server} s */
function jarOf(s) {
  const named = path.join(s.folder, s.jar || "server.jar");
  if (isFile(named)) return named;
  // Servers set up by hand may name their jar differently; take the only one there is.
  let jars = [];
  try {
    jars = fs.readdirSync(s.folder).filter((n) => /\.jar$/i.test(n) && isFile(path.join(s.folder, n)));
  } catch {
    throw new Error(`서버 폴더가 없습니다: ${s.folder}`);
  }
  if (jars.length === 1) return path.join(s.folder, jars[0]);
  throw new Error(jars.length ? `서버 폴더에 jar 파일이 여러 개 있어 고를 수 없습니다: ${s.folder}` : `서버 프로그램(server.jar)이 없습니다: ${s.folder}`);
}

/**
 * What follows the memory flags: the jar, or the args files a loader's installer wrote, as its own
 * start script would pass them (user_jvm_args.txt first, so the user's own flags still apply).
 * @param {Server} s
 */
function programArgs(s) {
  if (!s.argsFile) return ["-jar", path.basename(jarOf(s))];
  if (!isFile(path.join(s.folder, s.argsFile))) throw new Error(`서버를 시작할 파일이 없습니다: ${path.join(s.folder, s.argsFile)}`);
  const userArgs = isFile(path.join(s.folder, "user_jvm_args.txt")) ? ["@user_jvm_args.txt"] : [];
  return [...userArgs, `@${s.argsFile}`];
}

/** @param {Server} s */
function startServer(s) {
  const rt = runtimeOf(s.id);
  if (rt.proc) throw new Error("서버가 이미 실행 중입니다.");
  if (rt.outside) throw new Error(OUTSIDE_TEXT);
  const work = workOn(s);
  if (work) throw new Error(`지금은 ${work} 중이라 시작할 수 없습니다.`);
  if (!eulaAccepted(s)) throw new Error("먼저 마인크래프트 최종 사용자 사용권 계약(EULA)에 동의해야 합니다.");
  refuseWhileQuitting();
  let program = /** @type {string[]} */ ([]);
  let java = "";
  try {
    program = programArgs(s);
    java = resolveJava(s);
  } catch (err) {
    // Kept for every page of the server until a start succeeds or the user dismisses it; a
    // missing Java's, also until Java is there.
    rt.lastError = errorText(err);
    rt.lastErrorNeedsJava = program.length > 0;
    throw err;
  }
  const args = [
    `-Xms${Math.min(1024, s.memoryMb)}M`,
    `-Xmx${s.memoryMb}M`,
    "-Dfile.encoding=UTF-8",
    "-Dstdout.encoding=UTF-8",
    "-Dstderr.encoding=UTF-8",
    ...program,
    "nogui",
  ];
  const port = serverPort(s);
  const holder = portHolder(s, port);
  if (holder) throw new Error(`'${holder.name}' 서버가 포트 ${port}번을 쓰고 있어 시작하지 않았습니다. 그 서버를 끄거나 이 서버의 포트를 바꾸세요.`);
  const rconPort = consoleForStart(s);
  // Detached: Windows puts every other child of the app into a job that ends it with the app, so a
  // crash, Task Manager or the end of the session would end the game mid-save; a server that
  // outlives the app is found and stopped through its remote console at the next start.
  const proc = childProcess.spawn(java, args, { cwd: s.folder, windowsHide: true, detached: true, stdio: ["pipe", "pipe", "pipe"] });
  rt.proc = proc;
  // server.properties may change while the game runs; what it listens on changes only at its next start.
  rt.port = port;
  rt.rconPort = rconPort;
  if (proc.pid) keepRecord(s.id, { pid: proc.pid, startedAt: Date.now(), rconPort });
  rt.status = "starting";
  rt.startedAt = Date.now();
  rt.lastError = "";
  rt.lastErrorNeedsJava = false;
  rt.crashedAt = null;
  rt.stopRequested = false;
  appendLog(s, `[Wrenbarrow] ${java} ${args.join(" ")}`);
  let bindFailed = false;
  // An operator's stop typed in the game ends the server on purpose too.
  let stoppedInGame = false;
  // Whether it ever finished starting: one that never did changed nothing worth a backup.
  let cameUp = false;
  /** @param {string} line */
  const onLine = (line) => {
    rt.lastOutputAt = Date.now();
    appendLog(s, line);
    if (stopAnnounced(line)) stoppedInGame = true;
    if (rt.status === "starting" && /\bDone \(\d+[.,]\d+s\)!/.test(line)) {
      rt.status = "running";
      cameUp = true;
      serverEvents.emit("running", s);
    }
    if (/FAILED TO BIND TO PORT/i.test(line)) bindFailed = true;
    if (/UnsupportedClassVersionError/.test(line)) rt.lastError = "이 서버 프로그램에는 더 새로운 Java가 필요합니다. '설정·버전'에서 Java를 확인하세요.";
  };
  for (const stream of [proc.stdout, proc.stderr]) if (stream) splitLines(stream, onLine);
  if (proc.stdin) proc.stdin.on("error", () => {});
  rt.exited = new Promise((resolve) => {
    let done = false;
    /** @param {number | null} code @param {string | null} signal @param {Error} [err] */
    const finish = (code, signal, err) => {
      if (done) return;
      done = true;
      rt.proc = null;
      rt.port = null;
      rt.rconPort = null;
      // Stopped only once its port is closed: a start meanwhile must not find the mapping still held.
      rt.status = "stopping";
      rt.startedAt = null;
      if (err) rt.lastError = `Java를 실행하지 못했습니다: ${describeFsError(err)}`;
      else if (bindFailed) rt.lastError = `다른 프로그램이 포트 ${port}번을 쓰고 있어 서버가 열리지 않았습니다.`;
      else if (!rt.stopRequested && code !== 0) rt.lastError ||= `서버가 예기치 않게 종료되었습니다(종료 코드 ${code ?? signal}). 콘솔 기록을 확인하세요.`;
      appendLog(s, `[Wrenbarrow] 서버가 종료되었습니다(종료 코드 ${code ?? signal ?? "-"}).`);
      keepRecord(s.id, null);
      // Stopped to sleep, it keeps its port opened for the listener, which sets its status.
      const released = rt.sleep ? Promise.resolve() : releaseNetwork(s).catch(() => {});
      released.finally(() => {
        if (!rt.proc && !rt.sleep) rt.status = "stopped";
      });
      // A server that could not start at all would fail the same way again.
      const unrequested = !err && !bindFailed && !rt.stopRequested && !stoppedInGame;
      const hung = rt.hungSince !== null;
      rt.hungSince = null;
      serverEvents.emit("ended", s, { unrequested, cameUp, lastLines: rt.log.slice(-LAST_LINES), hung });
      resolve();
    };
    proc.once("error", (err) => finish(null, null, err));
    proc.once("close", (code, signal) => finish(code, signal));
  });
  serverEvents.emit("started", s, { memoryMb: s.memoryMb });
  return true;
}

/** @param {import("node:stream").Readable} stream @param {(line: string) => void} onLine */
function splitLines(stream, onLine) {
  const decoder = new StringDecoder("utf8");
  let pending = "";
  const flush = (/** @type {string} */ text, /** @type {boolean} */ end) => {
    pending += text;
    const parts = pending.split("\n");
    pending = end ? "" : /** @type {string} */ (parts.pop());
    for (const p of parts) {
      const line = p.replace(/\r$/, "").replace(/\x1b\[[0-9;?]*[A-Za-z]/g, "");
      if (line !== "" || !end) onLine(line);
    }
  };
  stream.on("data", (chunk) => flush(decoder.write(chunk), false));
  stream.on("end", () => flush(decoder.end(), true));
}

/**
 * Sends the game's own stop command and waits while the server saves; a server that has
 * gone quiet is ended only when the user says so.
 * @param {Server} s @param {{ canAsk?: boolean }} [how]
 */
async function stopServer(s, { canAsk = true } = {}) {
  const rt = runtimeOf(s.id);
  if (rt.outside) return stopOutside(s, rt.outside, canAsk);
  const proc = rt.proc;
  if (!proc || !rt.exited) return false;
  refuseWhileBackingUp(s);
  rt.stopRequested = true;
  rt.status = "stopping";
  rt.lastOutputAt = Date.now();
  try {
    proc.stdin?.write("stop\n");
  } catch {}
  await waitForStop({
    exited: rt.exited,
    lastOutputAt: () => rt.lastOutputAt,
    quietMs: limits.stopQuietMs,
    askToEnd: (signal) => askToEnd(s, canAsk, signal),
    end: () => {
      logForcedEnd(s);
      proc.kill();
    },
  });
  return true;
}

/** @param {Server} s @param {unknown} text */
function sendCommand(s, text) {
  const rt = runtimeOf(s.id);
  const line = textArg(text, "명령어", 1000).replace(/^\//, "");
  if (!rt.proc || !rt.proc.stdin) throw new Error("서버가 실행 중이 아닙니다.");
  refuseWhileBackingUp(s);
  if (/^(stop|end)\s*$/i.test(line)) rt.stopRequested = true;
  appendLog(s, `> ${line}`);
  rt.proc.stdin.write(line + "\n");
  return true;
}

/** Waits for a console line that matches, up to ms. */
/** @param {Server} s @param {RegExp} pattern @param {number} ms */
function waitForLine(s, pattern, ms) {
  const rt = runtimeOf(s.id);
  return new Promise((resolve) => {
    /** @param {string} line */
    const waiter = (line) => {
      if (!pattern.test(line)) return;
      cleanup();
      resolve(true);
    };
    const timer = setTimeout(() => {
      cleanup();
      resolve(false);
    }, ms);
    const cleanup = () => {
      clearTimeout(timer);
      rt.lineWaiters.delete(waiter);
    };
    rt.lineWaiters.add(waiter);
  });
}

/** @param {Server} s @param {string} line */
function sendRaw(s, line) {
  const rt = runtimeOf(s.id);
  try {
    rt.proc?.stdin?.write(line + "\n");
  } catch {}
}

module.exports = { startServer, stopServer, sendCommand, waitForLine, sendRaw };
