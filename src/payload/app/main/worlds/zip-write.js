"use strict";

// Owns packing a folder into a zip file that any unzip reads: one top folder, names in UTF-8, each
// file deflated unless that does not make it smaller (region files are compressed already). The
// zip appears under its name only once whole.

const fsp = require("node:fs/promises");
const path = require("node:path");
const zlib = require("node:zlib");
const { promisify } = require("node:util");
const { fileOps, renameFolder } = require("../platform/file-ops");
const { walkFiles } = require("./tree-copy");

const deflateRaw = promisify(zlib.deflateRaw);

const LOCAL_HEADER = 0x04034b50;
const DIRECTORY_ENTRY = 0x02014b50;
const END_OF_DIRECTORY = 0x06054b50;
const UTF8_NAMES = 0x0800;
const VERSION = 20;
// Without the ZIP64 extension, sizes and offsets are 32 bits and entries 16.
const MAX_OFFSET = 0xffffffff;
const MAX_ENTRIES = 0xffff;

/** @param {Date} d */
function dosTime(d) {
  return { time: (d.getHours() << 11) | (d.getMinutes() << 5) | (d.getSeconds() >> 1), date: (Math.max(d.getFullYear(), 1980) - 1980) << 9 | ((d.getMonth() + 1) << 5) | d.getDate() };
}

/**
 * Packs the files of `folder` under the top folder `top` into the new file `zipFile`.
 * @param {string} folder @param {string} top @param {string} zipFile
 * @param {import("./tree-copy").Skip} [skip]
 */
async function zipFolder(folder, top, zipFile, skip = () => false) {
  const partial = `${zipFile}.partial`;
  await fileOps.remove(partial);
  const fh = await fsp.open(partial, "wx");
  /** @type {Buffer[]} */
  const directory = [];
  let offset = 0;
  try {
    await walkFiles(folder, skip, async (rel) => {
      const file = path.join(folder, rel);
      const data = await fsp.readFile(file);
      const deflated = await deflateRaw(data);
      const [method, stored] = deflated.length < data.length ? [8, deflated] : [0, data];
      const name = Buffer.from([top, ...rel.split(path.sep)].join("/"));
      const { time, date } = dosTime((await fileOps.lstat(file)).mtime);
      const crc = zlib.crc32(data);
      if (offset + 30 + name.length + stored.length > MAX_OFFSET || directory.length >= MAX_ENTRIES) {
        throw new Error("월드가 너무 커서(4GB 또는 파일 6만 5천 개 넘게) zip으로 내보낼 수 없습니다. 폴더째 복사하세요.");
      }
      const local = Buffer.alloc(30);
      local.writeUInt32LE(LOCAL_HEADER, 0);
      local.writeUInt16LE(VERSION, 4);
      local.writeUInt16LE(UTF8_NAMES, 6);
      local.writeUInt16LE(method, 8);
      local.writeUInt16LE(time, 10);
      local.writeUInt16LE(date, 12);
      local.writeUInt32LE(crc, 14);
      local.writeUInt32LE(stored.length, 18);
      local.writeUInt32LE(data.length, 22);
      local.writeUInt16LE(name.length, 26);
      const entry = Buffer.alloc(46);
      entry.writeUInt32LE(DIRECTORY_ENTRY, 0);
      entry.writeUInt16LE(VERSION, 4);
      local.copy(entry, 6, 4, 28);
      entry.writeUInt32LE(offset, 42);
      directory.push(entry, name);
      await fh.write(Buffer.concat([local, name]));
      await fh.write(stored);
      offset += 30 + name.length + stored.length;
    });
    const listing = Buffer.concat(directory);
    const end = Buffer.alloc(22);
    end.writeUInt32LE(END_OF_DIRECTORY, 0);
    end.writeUInt16LE(directory.length / 2, 8);
    end.writeUInt16LE(directory.length / 2, 10);
    end.writeUInt32LE(listing.length, 12);
    end.writeUInt32LE(offset, 16);
    await fh.write(Buffer.concat([listing, end]));
    await fh.sync();
  } catch (err) {
    await fh.close().catch(() => {});
    await fileOps.remove(partial).catch(() => {});
    throw err;
  }
  await fh.close();
  await fileOps.remove(zipFile);
  await renameFolder(partial, zipFile);
}

module.exports = { zipFolder };
