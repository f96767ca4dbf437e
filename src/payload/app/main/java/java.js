"use strict";

// Owns the choice of Java: the majors each game version runs on, the runtimes under dataRoot\java, and the user's own.

const path = require("node:path");
const { dataRoot } = require("../platform/paths");
const { isFile, isFileAsync } = require("../platform/is-file");

/** @typedef {import("../servers/settings").Server} Server */

const JAVA_MAJORS = [8, 11, 17, 21, 25];

/**
 * The Java majors a game version runs on, preferred first.
 * @param {string} v @returns {number[] | null}
 */
function javaMajorsFor(v) {
  let m = /^1\.(\d+)(?:\.(\d+))?/.exec(v);
  if (m) {
    const minor = Number(m[1]);
    const patch = Number(m[2] || 0);
    if (minor < 17) return [8, 11];
    if (minor < 20 || (minor === 20 && patch < 5)) return [17, 21];
    if (minor < 22) return [21, 25];
    return [25];
  }
  m = /^(\d{2})\.\d+/.exec(v); // year-based releases
  if (m && Number(m[1]) >= 25) return [25];
  m = /^(\d{2})w(\d{2})[a-z]$/.exec(v); // snapshots
  if (m) {
    const week = Number(m[1]) * 100 + Number(m[2]);
    if (week >= 2600) return [25];
    if (week >= 2414) return [21, 25];
    if (week >= 2119) return [17, 21];
    return [8, 11];
  }
  return null;
}

function javaRoot() {
  return path.join(dataRoot(), "java");
}

/** @param {number} major */
function bundledJava(major) {
  return path.join(javaRoot(), String(major), "bin", "java.exe");
}

/** @typedef {(file: string) => boolean} Exists whether a program file is there */

/** @param {Exists} [exists] */
function installedMajors(exists = isFile) {
  return JAVA_MAJORS.filter((m) => exists(bundledJava(m)));
}

/** @param {string} p @param {Exists} [exists] */
function checkJavaProgram(p, exists = isFile) {
  if (!path.isAbsolute(p)) throw new Error("Java 프로그램은 전체 경로로 지정해야 합니다.");
  if (!/^javaw?(\.exe)?$/i.test(path.basename(p))) throw new Error("java.exe 파일을 골라 주세요.");
  if (!exists(p)) throw new Error(`지정한 Java 프로그램이 없습니다: ${p}`);
}

/**
 * The major to fetch for a game version when none it runs on is installed, or null.
 * @param {string} gameVersion
 */
function missingJavaMajor(gameVersion) {
  const majors = javaMajorsFor(gameVersion);
  if (!majors || majors.some((m) => isFile(bundledJava(m)))) return null;
  return majors[0];
}

/** @param {Server} s @param {Exists} [exists] @returns {string} */
function resolveJava(s, exists = isFile) {
  if (s.javaPath) {
    checkJavaProgram(s.javaPath, exists);
    return s.javaPath;
  }
  const majors = javaMajorsFor(s.gameVersion);
  if (!majors) throw new Error("게임 버전을 알 수 없어 Java를 고를 수 없습니다. '설정·버전'의 Java 칸에서 java.exe를 직접 골라 주세요.");
  for (const major of majors) if (exists(bundledJava(major))) return bundledJava(major);
  // The window offers the fetch beside this message; the path is of no use to the user.
  throw new Error(`이 서버(게임 버전 ${s.gameVersion})를 켜려면 Java ${majors[0]} 런타임이 필요합니다. 'Java ${majors[0]} 받기'를 누르면 받아서 설치합니다.`);
}

/**
 * Which of the Java programs the app may ask about exist, found without blocking, as the
 * `exists` of the functions above.
 * @param {Server[]} servers @returns {Promise<Exists>}
 */
async function javaPrograms(servers) {
  const candidates = new Set(JAVA_MAJORS.map(bundledJava));
  for (const s of servers) if (s.javaPath) candidates.add(s.javaPath);
  const found = new Set();
  await Promise.all([...candidates].map(async (p) => (await isFileAsync(p)) && found.add(p)));
  return (file) => found.has(file);
}

module.exports = { javaPrograms, JAVA_MAJORS, javaMajorsFor, javaRoot, bundledJava, installedMajors, missingJavaMajor, checkJavaProgram, resolveJava };
