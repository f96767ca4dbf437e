"use strict";

// Owns fetching from the internet: HTTPS only, bounded answers, and downloads checked by size and checksum.

const fs = require("node:fs");
const crypto = require("node:crypto");
const https = require("node:https");
const { limits } = require("./limits");
const { describeFsError, describeNetError } = require("./error-text");
const { withParticle } = require("../../shared/particle");
const { VERSION } = require("./version");

const USER_AGENT = `Wrenbarrow/${VERSION} (Minecraft server manager for Windows)`;

/** @param {string} url */
function hostOf(url) {
  try {
    return new URL(url).host;
  } catch {
    return url;
  }
}

/**
 * Opens an HTTPS GET and gives the response once it says 200. Only https is followed, redirects included.
 * @param {string} url @param {number} [redirects]
 * @returns {Promise<import("node:http").IncomingMessage>}
 */
function request(url, redirects = 5) {
  return new Promise((resolve, reject) => {
    let target;
    try {
      target = new URL(url);
    } catch {
      reject(new Error(`내려받을 주소가 올바르지 않습니다: ${url}`));
      return;
    }
    if (target.protocol !== "https:") {
      reject(new Error(`보안 연결(https)이 아닌 주소에서는 내려받지 않습니다: ${target.host}`));
      return;
    }
    const req = https.get(target, { headers: { "User-Agent": USER_AGENT }, timeout: limits.requestTimeoutMs }, (res) => {
      const code = res.statusCode || 0;
      if (code >= 300 && code < 400 && res.headers.location) {
        res.resume();
        if (redirects <= 0) reject(new Error(`${target.host}에서 너무 여러 번 다른 주소로 넘겼습니다. 잠시 뒤 다시 시도하세요.`));
        else resolve(request(new URL(res.headers.location, target).href, redirects - 1));
        return;
      }
      if (code !== 200) {
        res.resume();
        reject(new Error(code === 404 ? `받을 파일이 사이트에 없습니다(HTTP 404): ${target.host}${target.pathname}` : `${target.host}에서 파일을 내주지 않았습니다(HTTP ${code}). 잠시 뒤 다시 시도하세요.`));
        return;
      }
      resolve(res);
    });
    req.on("timeout", () => req.destroy(Object.assign(new Error("timeout"), { code: "ETIMEDOUT" })));
    req.on("error", (err) => reject(new Error(`${target.host}에 연결하지 못했습니다: ${describeNetError(err)}`)));
  });
}

/** @param {import("node:http").IncomingMessage} res @param {number} max @returns {Promise<Buffer>} */
function readBody(res, max) {
  return new Promise((resolve, reject) => {
    /** @type {Buffer[]} */
    const chunks = [];
    let size = 0;
    res.on("data", (/** @type {Buffer} */ c) => {
      size += c.length;
      if (size > max) res.destroy(new Error("too large"));
      else chunks.push(c);
    });
    res.on("end", () => resolve(Buffer.concat(chunks)));
    res.on("error", () => reject(new Error("내려받는 중에 연결이 끊겼습니다. 다시 시도하세요.")));
    res.on("aborted", () => reject(new Error("내려받는 중에 연결이 끊겼습니다. 다시 시도하세요.")));
  });
}

/** A small text answer, such as a checksum file or a Maven index. @param {string} url */
async function getText(url) {
  return (await readBody(await request(url), 16 * 1024 * 1024)).toString("utf8");
}

/** @param {string} url @param {string} [sha1] @returns {Promise<any>} */
async function getJson(url, sha1) {
  const body = await readBody(await request(url), 16 * 1024 * 1024);
  if (sha1 && crypto.createHash("sha1").update(body).digest("hex") !== sha1.toLowerCase()) {
    throw new Error(`${hostOf(url)}에서 받은 정보가 손상되었습니다. 잠시 뒤 다시 시도하세요.`);
  }
  try {
    return JSON.parse(body.toString("utf8"));
  } catch {
    throw new Error(`${hostOf(url)}에서 받은 정보를 읽지 못했습니다.`);
  }
}

/**
 * Downloads into dest, checking size and checksum; nothing is left behind on failure or when signal is aborted.
 * `what` names the file in the messages ("서버 파일" unless given).
 * @param {string} url @param {string} dest
 * @param {{ algorithm: string, expected: string, size?: number, what?: string, signal?: AbortSignal, onProgress?: (received: number, total: number) => void }} check
 */
async function download(url, dest, check) {
  const part = dest + ".part";
  const what = check.what || "서버 파일";
  const whatObject = withParticle(what, "을/를");
  check.signal?.throwIfAborted();
  const res = await request(url);
  const declared = Number(res.headers["content-length"]) || 0;
  const total = check.size || declared;
  const hash = crypto.createHash(check.algorithm);
  let received = 0;
  /** @type {() => void} */
  let cancel = () => {};
  try {
    await new Promise((resolve, reject) => {
      const out = fs.createWriteStream(part, { mode: 0o600 });
      let failed = false;
      /** @param {Error} err */
      const fail = (err) => {
        if (failed) return;
        failed = true;
        res.destroy();
        out.destroy();
        if (out.closed) reject(err);
        else out.once("close", () => reject(err));
      };
      const cut = () => fail(new Error(`${whatObject} 내려받다가 연결이 끊겼습니다. 다시 시도하세요.`));
      cancel = () => fail(/** @type {AbortSignal} */ (check.signal).reason);
      if (check.signal?.aborted) cancel();
      check.signal?.addEventListener("abort", cancel, { once: true });
      res.on("aborted", cut);
      res.on("error", cut);
      res.on("close", () => {
        if (!res.complete) cut();
      });
      out.on("error", (err) => fail(new Error(`${whatObject} 저장하지 못했습니다: ${describeFsError(err)}`)));
      res.on("data", (/** @type {Buffer} */ chunk) => {
        received += chunk.length;
        hash.update(chunk);
        if (check.onProgress) check.onProgress(received, total);
        if (!out.write(chunk)) res.pause();
      });
      out.on("drain", () => res.resume());
      res.on("end", () => {
        if (failed) return;
        out.end();
        out.once("close", () => resolve(undefined));
      });
    }).finally(() => check.signal?.removeEventListener("abort", cancel));
    if ((declared && received !== declared) || (check.size && received !== check.size)) {
      throw new Error(`${whatObject} 내려받다가 연결이 끊겼습니다. 다시 시도하세요.`);
    }
    if (hash.digest("hex") !== check.expected.toLowerCase()) {
      throw new Error(`내려받은 ${withParticle(what, "이/가")} 손상되어 지웠습니다. 잠시 뒤 다시 시도하세요.`);
    }
    fs.renameSync(part, dest);
  } catch (err) {
    try {
      fs.unlinkSync(part);
    } catch {}
    throw err;
  }
}

module.exports = { getJson, getText, download };
