"use strict";

// Owns fetching a Java runtime that is missing: the distributor's current build of one major,
// checked against the checksum it publishes before anything is unpacked into dataRoot\java\<major>.

const fs = require("node:fs");
const fsp = require("node:fs/promises");
const path = require("node:path");
const { getJson, download } = require("../platform/https-fetch");
const { intArg } = require("../platform/input-checks");
const { JAVA_MAJORS, javaRoot, bundledJava } = require("./java");
const { isFile } = require("../platform/is-file");
const { unzipInto } = require("./zip-extract");

const DISTRIBUTOR_API = "https://api.adoptium.net/v3/assets/latest";
// A runtime unpacks to a few hundred MB; anything far beyond is not one.
const MAX_UNPACKED_BYTES = 2 * 1024 * 1024 * 1024;

/** @type {Map<number, { major: number, received: number, total: number, stage: string, controller: AbortController, done?: Promise<any> }>} */
const fetches = new Map();

function javaFetchesInProgress() {
  return [...fetches.values()].map(({ major, received, total, stage }) => ({ major, received, total, stage }));
}

/** @param {number} major */
function releaseListUrl(major) {
  return `${DISTRIBUTOR_API}/${major}/hotspot?architecture=x64&image_type=jre&os=windows&vendor=eclipse`;
}

/**
 * The Windows archive of the newest release in the distributor's answer.
 * @param {any} releases @param {number} major
 * @returns {{ url: string, sha256: string, size: number, version: string }}
 */
function windowsPackage(releases, major) {
  for (const r of Array.isArray(releases) ? releases : []) {
    const b = r && r.binary;
    const p = b && b.package;
    if (!p || b.os !== "windows" || b.image_type !== "jre" || typeof p.link !== "string" || !/\.zip$/i.test(p.link)) continue;
    if (typeof p.checksum !== "string" || !/^[0-9a-f]{64}$/i.test(p.checksum) || !Number.isInteger(p.size) || p.size <= 0) continue;
    return { url: p.link, sha256: p.checksum, size: p.size, version: typeof r.release_name === "string" ? r.release_name : String(major) };
  }
  throw new Error(`Eclipse Adoptium에 Windows용 Java ${major} 런타임이 없습니다.`);
}

/** @param {unknown} value */
function majorArg(value) {
  const major = intArg(value, "Java 버전", 1, 99);
  if (!JAVA_MAJORS.includes(major)) throw new Error(`Java ${major} 런타임은 받을 수 없습니다.`);
  return major;
}

/** @param {unknown} value */
async function fetchJava(value) {
  const major = majorArg(value);
  if (fetches.has(major)) throw new Error(`Java ${major} 런타임을 이미 받고 있습니다.`);
  if (isFile(bundledJava(major))) throw new Error(`Java ${major} 런타임은 이미 있습니다.`);
  return startFetch(major);
}

/**
 * The runtime of a major, fetched unless it is there; a fetch under way is joined, not repeated.
 * @param {number} major
 */
function ensureJava(major) {
  const job = fetches.get(major);
  if (job && job.done) return job.done;
  if (isFile(bundledJava(major))) return Promise.resolve({ major, java: bundledJava(major) });
  return startFetch(major);
}

/** @param {number} major */
function startFetch(major) {
  const root = javaRoot();
  const target = path.join(root, String(major));
  if (fs.existsSync(target)) throw new Error(`Java ${major} 폴더가 이미 있지만 java.exe가 없습니다. 폴더를 지우거나 옮긴 뒤 다시 시도하세요: ${target}`);
  const controller = new AbortController();
  /** @type {{ major: number, received: number, total: number, stage: string, controller: AbortController, done?: Promise<any> }} */
  const job = { major, received: 0, total: 0, stage: `Java ${major} 받을 파일 찾는 중`, controller };
  fetches.set(major, job);
  job.done = unpackInto(job, root, target);
  return job.done;
}

/**
 * @param {{ major: number, received: number, total: number, stage: string, controller: AbortController }} job
 * @param {string} root @param {string} target
 */
async function unpackInto(job, root, target) {
  const { major, controller } = job;
  // Working names of our own beside the target; a run that was cut off may have left them.
  const archive = path.join(root, `${major}.download.zip`);
  const unpacking = path.join(root, `${major}.unpacking`);
  try {
    await fsp.mkdir(root, { recursive: true });
    await fsp.rm(unpacking, { recursive: true, force: true });
    const pkg = windowsPackage(await getJson(releaseListUrl(major)), major);
    controller.signal.throwIfAborted();
    job.stage = `Java ${major} 런타임 받는 중`;
    await download(pkg.url, archive, {
      algorithm: "sha256",
      expected: pkg.sha256,
      size: pkg.size,
      what: "Java 런타임",
      signal: controller.signal,
      onProgress: (received, total) => Object.assign(job, { received, total }),
    });
    job.stage = `Java ${major} 런타임 압축 푸는 중`;
    await unzipInto(archive, unpacking, { maxBytes: MAX_UNPACKED_BYTES, signal: controller.signal });
    if (!isFile(path.join(unpacking, "bin", "java.exe"))) throw new Error("받은 Java 런타임에 bin\\java.exe가 없어 설치하지 않았습니다.");
    await fsp.rename(unpacking, target);
    return { major, version: pkg.version, java: bundledJava(major) };
  } catch (err) {
    await fsp.rm(unpacking, { recursive: true, force: true }).catch(() => {});
    throw err;
  } finally {
    await fsp.rm(archive, { force: true }).catch(() => {});
    fetches.delete(major);
  }
}

/** @param {unknown} value */
function cancelJavaFetch(value) {
  const job = fetches.get(majorArg(value));
  if (!job) return false;
  job.controller.abort(new Error("Java 받기를 취소했습니다. 받던 파일은 지웠습니다."));
  return true;
}

module.exports = { fetchJava, ensureJava, cancelJavaFetch, javaFetchesInProgress };
