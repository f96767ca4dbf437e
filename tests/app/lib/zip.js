"use strict";

// Writes small zip archives for tests, including entries no honest archiver would make.

const zlib = require("node:zlib");

/**
 * @param {{ name: string, data?: Buffer | string, unixMode?: number }[]} entries
 *   a name ending in "/" is a folder; unixMode marks the entry as made on Unix with that file mode
 */
function makeZip(entries) {
  const locals = [];
  const central = [];
  let offset = 0;
  for (const e of entries) {
    const name = Buffer.from(e.name, "utf8");
    const raw = Buffer.from(e.data ?? "");
    const deflated = zlib.deflateRawSync(raw);
    const method = raw.length ? 8 : 0;
    const body = method ? deflated : raw;
    const crc = zlib.crc32(raw);
    // The local header and the directory entry share this run of fields, two bytes apart.
    const shared = (/** @type {Buffer} */ b, /** @type {number} */ at) => {
      b.writeUInt16LE(20, at);
      b.writeUInt16LE(0x800, at + 2);
      b.writeUInt16LE(method, at + 4);
      b.writeUInt32LE(crc, at + 10);
      b.writeUInt32LE(body.length, at + 14);
      b.writeUInt32LE(raw.length, at + 18);
      b.writeUInt16LE(name.length, at + 22);
    };
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    shared(local, 4);
    locals.push(local, name, body);
    const dir = Buffer.alloc(46);
    dir.writeUInt32LE(0x02014b50, 0);
    dir.writeUInt16LE(((e.unixMode ? 3 : 0) << 8) | 20, 4);
    shared(dir, 6);
    dir.writeUInt32LE(((e.unixMode || 0) << 16) >>> 0, 38);
    dir.writeUInt32LE(offset, 42);
    central.push(dir, name);
    offset += 30 + name.length + body.length;
  }
  const dirBytes = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(dirBytes.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, dirBytes, end]);
}

module.exports = { makeZip };
