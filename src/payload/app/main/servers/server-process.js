"use strict";

// Owns the server processes: starting with the chosen Java, the console in and out, stopping without
// cutting a save short, and the servers an ended app left running.

const fs = require("node:fs");
const path = require("node:path");
const childProcess = require("node:child_process");
const { StringDecoder } = require("node:string_decoder");
const { app } = require("electron");
const { limits } = require("../platform/limits");
const { describeFsError, errorText } = require("../platform/error-text");
const { textArg } = require("../platform/input-checks");
const { isFile } = require("../platform/is-file");
const { resolveJava } = require("../java/java");
const { stopAnnounced } = require("./console-lines");
const { eulaAccepted } = require("./eula");
const { serverPort, propertyValue } = require("./properties");
const { BACKING_UP, runtimeOf, appendLog, serverEvents } = require("./runtimes");
const { releaseNetwork } = require("../network/port-opening");
const { waitForStop } = require("./stop-wait");
const { rconCommand } = require("./rcon");
const { consoleForStart } = require("./remote-console");
const { readRecords, setRecord, processAlive } = require("./server-records");
const { runHidden } = require("../platform/hidden-run");
const { imageQuery, parseImage } = require("../platform/process-memory");
const { fileOps, isHeld } = require("../platform/file-ops");
const { settings, serverListRead } = require("./settings");
const { askUser } = require("../app/main-window");
const { refuseWhileQuitting } = require("./quitting");
const { portHolder } = require("./server-ports");
const { withParticle } = require("../../shared/particle");

/** @typedef {import("./server-records").ServerRecord} ServerRecord */

const OUTSIDE_TEXT = "이 서버는 앱 밖에서 아직 실행 중입니다. 먼저 '중지'를 누르세요.";

/** @param {string} id @param {ServerRecord | null} record */
function keepRecord(id, record) {
  try {
    setRecord(app.getPath("userData"), id, record);
  } catch {}
}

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
  if (rt.busy) throw new Error(`지금은 ${rt.busy} 중이라 시작할 수 없습니다.`);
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
 * Whether to end a server that has gone quiet while stopping; `canAsk` is false while
 * Windows ends the session, when nobody can answer and the app keeps waiting.
 * @param {Server} s @param {boolean} canAsk @param {AbortSignal} signal @param {boolean} [outside] a server left running by an ended run of the app
 * @returns {Promise<boolean>}
 */
async function askToEnd(s, canAsk, signal, outside = false) {
  if (!canAsk) return new Promise(() => {});
  const seconds = Math.round(limits.stopQuietMs / 1000);
  const options = {
    type: /** @type {const} */ ("warning"),
    title: "Wrenbarrow",
    buttons: ["계속 기다리기", "강제로 끝내기"],
    defaultId: 0,
    cancelId: 0,
    noLink: true,
    signal,
    // The output of a server left running went with the run that started it.
    message: outside
      ? `'${s.name}' 서버가 ${seconds}초가 지나도 꺼지지 않았습니다. 앱 밖에서 실행 중이라 서버의 출력은 볼 수 없습니다.`
      : `'${s.name}' 서버가 ${seconds}초 넘게 아무 출력 없이 꺼지지 않고 있습니다.`,
    detail: "강제로 끝내면 마지막으로 저장한 뒤의 변경(월드, 플레이어 정보)이 사라질 수 있습니다. 기다리면 스스로 꺼질 수도 있습니다.",
  };
  const r = await askUser(options);
  return r.response === 1;
}

/** @param {Server} s */
function logForcedEnd(s) {
  appendLog(s, "[Wrenbarrow] 사용자의 확인을 받아 서버 프로세스를 강제로 끝냅니다.");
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
  refuseWhileBackingUp(rt);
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

/**
 * Stops a server that an earlier run of the app left running, through its remote console,
 * since its console went with that run.
 * @param {Server} s @param {ServerRecord} record @param {boolean} canAsk
 */
async function stopOutside(s, record, canAsk) {
  const rt = runtimeOf(s.id);
  rt.status = "stopping";
  /** @type {() => void} */ let giveUp = () => {};
  // The program found under the id when the user had it ended, if not Java ("" when unknown).
  /** @type {string | null} */ let notJava = null;
  /** @type {NodeJS.Timeout | undefined} */ let poll;
  const exited = new Promise((resolve) => {
    giveUp = () => resolve(undefined);
    poll = setInterval(() => {
      if (processAlive(record.pid)) return;
      resolve(undefined);
    }, 250);
  });
  // Without an answer from the console the question comes at once.
  let answeredAt = 0;
  try {
    await rconCommand({ ...rconOf(s, record.rconPort), command: "stop" });
    appendLog(s, "[Wrenbarrow] 앱 밖에서 실행 중인 서버에 원격 콘솔(RCON)로 stop 명령을 보냈습니다.");
    answeredAt = Date.now();
  } catch (err) {
    appendLog(s, `[Wrenbarrow] ${errorText(err)}`);
  }
  await waitForStop({
    exited,
    lastOutputAt: () => answeredAt,
    quietMs: limits.stopQuietMs,
    askToEnd: (signal) => askToEnd(s, canAsk, signal, true),
    end: () => {
      // A server that ended meanwhile may have left its id to an unrelated program.
      imageOf(record.pid).then((image) => {
        if (image && JAVA_IMAGE.test(image)) {
          logForcedEnd(s);
          try {
            process.kill(record.pid);
          } catch {}
          return;
        }
        // Gone before it could be named: the poll sees the end.
        if (image === null && !processAlive(record.pid)) return;
        notJava = image ?? "";
        giveUp();
      });
    },
  });
  clearInterval(poll);
  if (notJava !== null) {
    const message = notJava
      ? `${withParticle(`프로세스 ${record.pid}`, "은/는")} 게임 서버가 아닌 다른 프로그램(${notJava})이라 끝내지 않았습니다. 서버는 이미 꺼진 것으로 표시합니다.`
      : `${withParticle(`프로세스 ${record.pid}`, "이/가")} 게임 서버(Java)인지 확인하지 못해 끝내지 않았습니다.`;
    appendLog(s, `[Wrenbarrow] ${message}`);
    if (notJava) await markOutsideStopped(s);
    else rt.status = "outside";
    throw new Error(message);
  }
  await markOutsideStopped(s);
  return true;
}

const JAVA_IMAGE = /^javaw?(\.exe)?$/i;

/** The program a process runs as the system names it ("javaw.exe"), or null when it does not tell. @param {number} pid */
async function imageOf(pid) {
  const q = imageQuery(process.platform, process.env, pid);
  try {
    const r = await runHidden(q.file, q.args, limits.helperMs, "latin1");
    return r.code === 0 ? parseImage(process.platform, r.stdout, pid) : null;
  } catch {
    return null;
  }
}

/** The server an earlier run left running has ended: it is stopped, and its record goes. @param {Server} s */
async function markOutsideStopped(s) {
  const rt = runtimeOf(s.id);
  rt.outside = null;
  rt.status = "stopped";
  rt.startedAt = null;
  appendLog(s, "[Wrenbarrow] 앱 밖에서 실행 중이던 서버가 꺼졌습니다.");
  keepRecord(s.id, null);
  await releaseNetwork(s).catch(() => {});
}

/**
 * Watches a server left running outside the app until it ends, so the list does not show it
 * running, nor measure, for a program that took its process id later.
 * @param {Server} s @param {ServerRecord} record
 */
function watchOutside(s, record) {
  const rt = runtimeOf(s.id);
  const poll = setInterval(() => {
    if (rt.outside !== record) return clearInterval(poll);
    // A stop under way watches the process itself.
    if (rt.status === "stopping" || processAlive(record.pid)) return;
    clearInterval(poll);
    markOutsideStopped(s).catch(() => {});
  }, limits.outsideCheckMs);
  poll.unref();
}

/** The remote console as written before the server's start; it listens where the game does. */
/** @param {Server} s @param {number} port */
function rconOf(s, port) {
  const ip = propertyValue(s, "server-ip").trim();
  return { host: ip && ip !== "0.0.0.0" ? ip : "127.0.0.1", port, password: propertyValue(s, "rcon.password"), timeoutMs: limits.rconMs };
}

/**
 * How the process a record names is known to be still that server, or null when it is not.
 * After Windows restarts, its id may belong to another program, which must never be ended in
 * the server's place: the server's own console, which knows the password written for that
 * start, or the world it still holds, tells.
 * @param {Server} s @param {ServerRecord} record @returns {Promise<"console" | "world" | null>}
 */
async function howStillThatServer(s, record) {
  if (!processAlive(record.pid)) return null;
  try {
    // A live backup cut off by the app's end left saving off; the game runs a command only
    // after taking the password, so the proof itself turns saving back on.
    await rconCommand({ ...rconOf(s, record.rconPort), command: "save-on" });
    return "console";
  } catch {}
  const level = propertyValue(s, "level-name").trim() || "world";
  try {
    await fileOps.readFile(path.join(s.folder, level, "session.lock"));
    return null;
  } catch (err) {
    // Windows refuses to read the lock while a game holds its world.
    return isHeld(err) ? "world" : null;
  }
}

/**
 * Finds the servers that an ended run of the app left running: they hold their worlds and
 * ports, and are shown as running outside the app until stopped.
 */
async function findServersLeftRunning() {
  for (const [id, record] of Object.entries(readRecords(app.getPath("userData")))) {
    const s = settings.servers.find((x) => x.id === id);
    // A list that could not be read says nothing of the servers missing from it.
    if (!s && !serverListRead()) continue;
    const known = s ? await howStillThatServer(s, record) : null;
    if (!s || !known) {
      keepRecord(id, null);
      continue;
    }
    const rt = runtimeOf(id);
    Object.assign(rt, { outside: record, status: "outside", startedAt: record.startedAt });
    appendLog(s, `[Wrenbarrow] 앱이 끝날 때 꺼지지 않은 서버가 아직 실행 중입니다(프로세스 ${record.pid}). '중지'로 안전하게 끌 수 있습니다.`);
    watchOutside(s, record);
    if (known === "console") appendLog(s, "[Wrenbarrow] 백업이 도중에 끊겼을 때를 대비해 원격 콘솔(RCON)로 자동 저장을 다시 켰습니다(save-on).");
  }
}

/**
 * A backup of a running server copies its world while saving is off: the save of a stop, or a
 * command that saves or turns saving on, would write the files half copied.
 * @param {import("./runtimes").Runtime} rt
 */
function refuseWhileBackingUp(rt) {
  if (rt.busy === BACKING_UP) throw new Error("지금은 백업 중입니다. 백업이 끝난 뒤 다시 시도하세요.");
}

/** @param {Server} s @param {unknown} text */
function sendCommand(s, text) {
  const rt = runtimeOf(s.id);
  const line = textArg(text, "명령어", 1000).replace(/^\//, "");
  if (!rt.proc || !rt.proc.stdin) throw new Error("서버가 실행 중이 아닙니다.");
  refuseWhileBackingUp(rt);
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

module.exports = { startServer, stopServer, findServersLeftRunning, sendCommand, waitForLine, sendRaw, refuseWhileBackingUp, rconOf };
