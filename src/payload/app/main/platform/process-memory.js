"use strict";

// Owns asking the system about a process, its program and how much memory it uses: tasklist on
// Windows, ps elsewhere.

const path = require("node:path");
const { limits } = require("./limits");
const { runHidden } = require("./hidden-run");

/**
 * The program that reports a process's memory, and its arguments.
 * @param {string} platform @param {Record<string, string | undefined>} env @param {number} pid
 */
function memoryQuery(platform, env, pid) {
  if (platform === "win32") {
    // By its full path, so a tasklist.exe in the working folder or earlier on the search path never runs.
    const tasklist = path.win32.join(env.SystemRoot || "C:\\Windows", "System32", "tasklist.exe");
    return { file: tasklist, args: ["/FI", `PID eq ${pid}`, "/FO", "CSV", "/NH"] };
  }
  return { file: "/bin/ps", args: ["-o", "rss=", "-p", String(pid)] };
}

/**
 * The fields of the process's row in tasklist's CSV answer (image name, id, session name,
 * session number, memory), or null when the process is not in it.
 * @param {string} stdout @param {number} pid
 */
function tasklistRow(stdout, pid) {
  for (const row of stdout.split(/\r?\n/)) {
    const fields = [...row.matchAll(/"([^"]*)"/g)].map((m) => m[1]);
    if (fields.length >= 5 && fields[1] === String(pid)) return fields;
  }
  return null;
}

/**
 * Bytes of memory in the query's answer, or null when the process is not in it.
 * tasklist's last field is the working set in KB with the locale's digit grouping
 * ("1,234,567 K", "1.234.567 K"); ps writes the resident size in KB.
 * @param {string} platform @param {string} stdout @param {number} pid
 */
function parseMemory(platform, stdout, pid) {
  if (platform === "win32") {
    const fields = tasklistRow(stdout, pid);
    const digits = fields ? fields[fields.length - 1].replace(/\D/g, "") : "";
    return digits ? Number(digits) * 1024 : null;
  }
  const kb = stdout.trim();
  return /^\d+$/.test(kb) ? Number(kb) * 1024 : null;
}

/**
 * The program that names a process's image, and its arguments.
 * @param {string} platform @param {Record<string, string | undefined>} env @param {number} pid
 */
function imageQuery(platform, env, pid) {
  if (platform === "win32") return memoryQuery(platform, env, pid);
  return { file: "/bin/ps", args: ["-o", "comm=", "-p", String(pid)] };
}

/**
 * The image name in the query's answer ("javaw.exe"), or null when the process is not in it.
 * @param {string} platform @param {string} stdout @param {number} pid
 */
function parseImage(platform, stdout, pid) {
  if (platform === "win32") return tasklistRow(stdout, pid)?.[0] ?? null;
  return stdout.trim() || null;
}

/**
 * Runs `query` for the process and reads its answer with `parse`; null when the system does not tell.
 * @template T
 * @param {typeof memoryQuery} query @param {(platform: string, stdout: string, pid: number) => T | null} parse @param {number} pid
 */
async function askAboutProcess(query, parse, pid) {
  const q = query(process.platform, process.env, pid);
  try {
    const r = await runHidden(q.file, q.args, limits.helperMs, "latin1");
    return r.code === 0 ? parse(process.platform, r.stdout, pid) : null;
  } catch {
    return null;
  }
}

/** Bytes the process holds, or null when the system does not tell. @param {number} pid */
const processMemory = (pid) => askAboutProcess(memoryQuery, parseMemory, pid);

/** The program a process runs as the system names it ("javaw.exe"), or null when it does not tell. @param {number} pid */
const processImage = (pid) => askAboutProcess(imageQuery, parseImage, pid);

module.exports = { memoryQuery, parseMemory, imageQuery, parseImage, processMemory, processImage };
