"use strict";

// Owns reading zip archives: unpacking one into a new folder, where every entry must land
// inside it, and reading a single entry; each file is checked against its declared size and CRC-32.

const fsp = require("node:fs/promises");
const path = require("node:path");
const zlib = require("node:zlib");
const { promisify } = require("node:util");

const inflateRaw = promisify(zlib.inflateRaw);

const END_OF_DIRECTORY = 0x06054b50;
const DIRECTORY_ENTRY = 0x02014b50;
const LOCAL_HEADER = 0x04034b50;
// The end record may be followed by a comment of up to 65535 bytes.
const END_SEARCH = 22 + 65535;
const S_IFMT = 0o170000;
const S_IFLNK = 0o120000;

/**
 * @typedef {{ name: string, method: number, crc: number, compressedSize: number, size: number, localOffset: number, isLink: boolean, encrypted: boolean }} ZipEntry
 */

/** @param {import("node:fs/promises").FileHandle} fh @param {number} position @param {number} length */
async function readAt(fh, position, length) {
  const buf = Buffer.alloc(length);
  const { bytesRead } = await fh.read(buf, 0, length, position);
  if (bytesRead !== length) throw new Error("압축 파일이 잘려 있습니다.");
  return buf;
}

/** @param {import("node:fs/promises").FileHandle} fh @returns {Promise<ZipEntry[]>} */
async function readDirectory(fh) {
  const { size } = await fh.stat();
  const tailLength = Math.min(size, END_SEARCH);
  const tail = await readAt(fh, size - tailLength, tailLength);
  let end = -1;
  for (let i = tail.length - 22; i >= 0; i--) {
    if (tail.readUInt32LE(i) === END_OF_DIRECTORY) {
      end = i;
      break;
    }
  }
  if (end < 0) throw new Error("압축 파일이 아니거나 망가졌습니다.");
  const count = tail.readUInt16LE(end + 10);
  const dirSize = tail.readUInt32LE(end + 12);
  const dirOffset = tail.readUInt32LE(end + 16);
  if (count === 0xffff || dirSize === 0xffffffff || dirOffset === 0xffffffff) throw new Error("지원하지 않는 압축 형식(ZIP64)입니다.");
  if (dirOffset + dirSize > size) throw new Error("압축 파일이 잘려 있습니다.");
  const dir = await readAt(fh, dirOffset, dirSize);
  /** @type {ZipEntry[]} */
  const entries = [];
  let p = 0;
  for (let i = 0; i < count; i++) {
    if (p + 46 > dir.length || dir.readUInt32LE(p) !== DIRECTORY_ENTRY) throw new Error("압축 파일의 목록이 망가졌습니다.");
    const flags = dir.readUInt16LE(p + 8);
    const nameLength = dir.readUInt16LE(p + 28);
    const extraLength = dir.readUInt16LE(p + 30);
    const commentLength = dir.readUInt16LE(p + 32);
    const madeBy = dir.readUInt16LE(p + 4) >> 8;
    const attributes = dir.readUInt32LE(p + 38);
    entries.push({
      name: dir.subarray(p + 46, p + 46 + nameLength).toString(flags & 0x800 ? "utf8" : "latin1"),
      method: dir.readUInt16LE(p + 10),
      crc: dir.readUInt32LE(p + 16),
      compressedSize: dir.readUInt32LE(p + 20),
      size: dir.readUInt32LE(p + 24),
      localOffset: dir.readUInt32LE(p + 42),
      // Only archives made on Unix (3) carry a file type in the upper attribute bits.
      isLink: madeBy === 3 && ((attributes >>> 16) & S_IFMT) === S_IFLNK,
      encrypted: (flags & 1) === 1,
    });
    p += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

// Windows opens a device for these names, whatever extension follows.
const DEVICE_NAME = /^(con|prn|aux|nul|com[1-9]|lpt[1-9]) *(\..*)?$/i;

/**
 * The entry's path parts, or an error when it could land anywhere but inside the target:
 * absolute paths, drive letters, "..", device names, and names Windows would read another way.
 * @param {string} name
 */
function entryParts(name) {
  const parts = name.replace(/\\/g, "/").split("/");
  if (name.endsWith("/") || name.endsWith("\\")) parts.pop();
  const unsafe =
    parts.length === 0 ||
    parts[0] === "" ||
    parts.some((part) => part === "" || part === "." || part === ".." || /[:<>"|?*\u0000-\u001f]/.test(part) || /[. ]$/.test(part) || DEVICE_NAME.test(part));
  if (unsafe) throw new Error(`압축 파일에 풀 수 없는 이름이 있어 풀지 않았습니다: ${name}`);
  return parts;
}

/**
 * The entries with their path parts, once every one of them may be unpacked: no name that lands
 * outside, no link, no encryption, a known method, and no more than maxBytes in all.
 * @param {ZipEntry[]} entries @param {number} maxBytes
 */
function checkedEntries(entries, maxBytes) {
  const planned = entries.map((e) => ({ entry: e, parts: entryParts(e.name), isDir: /[\\/]$/.test(e.name) }));
  let total = 0;
  for (const { entry } of planned) {
    if (entry.isLink) throw new Error(`압축 파일에 링크가 있어 풀지 않았습니다: ${entry.name}`);
    if (entry.encrypted) throw new Error(`압축 파일에 암호가 걸린 항목이 있습니다: ${entry.name}`);
    if (entry.method !== 0 && entry.method !== 8) throw new Error(`지원하지 않는 압축 방식입니다: ${entry.name}`);
    total += entry.size;
  }
  if (total > maxBytes) throw new Error("압축을 풀면 너무 커서 풀지 않았습니다.");
  return planned;
}

/** Whether the archive could be unpacked whole, found without writing anything. @param {string} zipFile @param {number} maxBytes */
async function checkZip(zipFile, maxBytes) {
  const fh = await fsp.open(zipFile, "r");
  try {
    checkedEntries(await readDirectory(fh), maxBytes);
  } finally {
    await fh.close();
  }
}

/**
 * Unpacks the archive into target, which must not exist yet. When every entry lies in
 * one top folder, that folder is left out. Stops between entries once signal is aborted.
 * @param {string} zipFile @param {string} target @param {{ maxBytes: number, signal?: AbortSignal }} opts
 */
async function unzipInto(zipFile, target, opts) {
  const fh = await fsp.open(zipFile, "r");
  try {
    const planned = checkedEntries(await readDirectory(fh), opts.maxBytes);
    const tops = new Set(planned.map((p) => p.parts[0]));
    const strip = tops.size === 1 && planned.every((p) => p.parts.length > 1 || p.isDir) ? 1 : 0;
    await fsp.mkdir(target, { recursive: false });
    for (const { entry, parts, isDir } of planned) {
      if (opts.signal?.aborted) throw opts.signal.reason;
      const rest = parts.slice(strip);
      if (rest.length === 0) continue;
      const dest = path.join(target, ...rest);
      const rel = path.relative(target, dest);
      if (rel.startsWith("..") || path.isAbsolute(rel)) throw new Error(`압축 파일에 풀 수 없는 이름이 있어 풀지 않았습니다: ${entry.name}`);
      if (isDir) {
        await fsp.mkdir(dest, { recursive: true });
        continue;
      }
      const data = await entryData(fh, entry);
      await fsp.mkdir(path.dirname(dest), { recursive: true });
      await fsp.writeFile(dest, data, { flag: "wx", mode: 0o600 });
    }
  } finally {
    await fh.close();
  }
}

/** @param {import("node:fs/promises").FileHandle} fh @param {ZipEntry} entry */
async function entryData(fh, entry) {
  const header = await readAt(fh, entry.localOffset, 30);
  if (header.readUInt32LE(0) !== LOCAL_HEADER) throw new Error(`압축 파일이 망가졌습니다: ${entry.name}`);
  const start = entry.localOffset + 30 + header.readUInt16LE(26) + header.readUInt16LE(28);
  const stored = await readAt(fh, start, entry.compressedSize);
  let data;
  try {
    data = entry.method === 0 ? stored : await inflateRaw(stored, { maxOutputLength: entry.size + 1 });
  } catch {
    throw new Error(`압축 파일이 망가졌습니다: ${entry.name}`);
  }
  if (data.length !== entry.size || zlib.crc32(data) !== entry.crc) throw new Error(`압축 파일이 망가졌습니다: ${entry.name}`);
  return data;
}

/**
 * The bytes of one entry, or null when the archive has none of that name or it is larger than maxBytes.
 * @param {string} zipFile @param {string} name @param {number} maxBytes
 */
async function readZipEntry(zipFile, name, maxBytes) {
  const fh = await fsp.open(zipFile, "r");
  try {
    const entry = (await readDirectory(fh)).find((e) => e.name === name);
    if (!entry || entry.size > maxBytes || entry.encrypted || (entry.method !== 0 && entry.method !== 8)) return null;
    return await entryData(fh, entry);
  } finally {
    await fh.close();
  }
}

module.exports = { unzipInto, readZipEntry, checkZip, entryParts };
