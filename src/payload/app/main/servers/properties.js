"use strict";

// Owns server.properties: reading it byte-true, the settings the window may change, and rewriting only their lines.

const fs = require("node:fs");
const fsp = require("node:fs/promises");
const path = require("node:path");
const { writeAtomic } = require("../platform/atomic-write");
const { describeFsError } = require("../platform/error-text");
const { intArg } = require("../platform/input-checks");
const { withParticle } = require("../../shared/particle");

/** @typedef {import("./settings").Server} Server */

/**
 * @typedef {{ kind: "port" | "int" | "text" | "enum" | "bool", label: string, def: string | number | boolean,
 *   min?: number, max?: number, values?: string[], legacy?: string[] }} PropertySpec
 * @type {Record<string, PropertySpec>}
 */
const PROPERTIES = {
  "server-port": { kind: "port", label: "포트", def: 25565, min: 1, max: 65535 },
  "max-players": { kind: "int", label: "최대 인원", def: 20, min: 1, max: 1000 },
  motd: { kind: "text", label: "서버 소개(MOTD)", def: "A Minecraft Server", max: 150 },
  gamemode: { kind: "enum", label: "게임 모드", def: "survival", values: ["survival", "creative", "adventure", "spectator"] },
  difficulty: { kind: "enum", label: "난이도", def: "easy", values: ["peaceful", "easy", "normal", "hard"] },
  pvp: { kind: "bool", label: "PvP", def: true },
  "online-mode": { kind: "bool", label: "정품 인증", def: true },
  "white-list": { kind: "bool", label: "화이트리스트", def: false },
  "view-distance": { kind: "int", label: "시야 거리", def: 10, min: 3, max: 32 },
};

/**
 * Splits a properties text (read as Latin-1, so every byte stays as it was) into
 * logical entries with the line span each one takes.
 * @param {string} text
 */
function parseProperties(text) {
  const lines = text.split(/\r?\n/);
  /** @type {{ key: string, value: string, first: number, last: number }[]} */
  const entries = [];
  for (let i = 0; i < lines.length; i++) {
    const first = i;
    let line = lines[i].replace(/^[ \t\f]+/, "");
    if (line === "" || line[0] === "#" || line[0] === "!") continue;
    while (endsWithContinuation(line) && i + 1 < lines.length) {
      line = line.slice(0, -1) + lines[++i].replace(/^[ \t\f]+/, "");
    }
    if (endsWithContinuation(line)) line = line.slice(0, -1);
    let k = 0;
    let key = "";
    while (k < line.length) {
      const c = line[k];
      if (c === "\\") {
        key += line.slice(k, k + 2);
        k += 2;
        continue;
      }
      if (c === "=" || c === ":" || c === " " || c === "\t" || c === "\f") break;
      key += c;
      k++;
    }
    let rest = line.slice(k).replace(/^[ \t\f]*/, "");
    if (rest[0] === "=" || rest[0] === ":") rest = rest.slice(1).replace(/^[ \t\f]*/, "");
    entries.push({ key: unescapeProperty(key), value: unescapeProperty(rest), first, last: i });
  }
  return { lines, entries };
}

/** @param {string} line */
function endsWithContinuation(line) {
  const m = /\\+$/.exec(line);
  return !!m && m[0].length % 2 === 1;
}

/** @param {string} s */
function unescapeProperty(s) {
  let out = "";
  for (let i = 0; i < s.length; i++) {
    const c = s[i];
    if (c !== "\\" || i + 1 >= s.length) {
      out += c;
      continue;
    }
    const n = s[++i];
    if (n === "u" && /^[0-9a-fA-F]{4}$/.test(s.slice(i + 1, i + 5))) {
      out += String.fromCharCode(parseInt(s.slice(i + 1, i + 5), 16));
      i += 4;
    } else out += n === "t" ? "\t" : n === "n" ? "\n" : n === "r" ? "\r" : n === "f" ? "\f" : n;
  }
  return out;
}

/** Escapes a value so that both Latin-1 and UTF-8 readers of the game load the same text. */
/** @param {string} v */
function escapeProperty(v) {
  let out = "";
  for (let i = 0; i < v.length; i++) {
    const c = v[i];
    const code = v.charCodeAt(i);
    if (c === "\\") out += "\\\\";
    else if (c === " " && i === 0) out += "\\ ";
    else if (c === "\t") out += "\\t";
    else if (c === "\n") out += "\\n";
    else if (c === "\r") out += "\\r";
    else if (c === "\f") out += "\\f";
    else if (code < 0x20 || code > 0x7e) out += "\\u" + code.toString(16).padStart(4, "0");
    else out += c;
  }
  return out;
}

/** Latin-1 text back to what the user meant when the file was written as UTF-8. */
/** @param {string} v */
function displayValue(v) {
  if (!/[\u0080-\u00ff]/.test(v)) return v;
  const bytes = Buffer.from(v, "latin1");
  const text = bytes.toString("utf8");
  return Buffer.from(text, "utf8").equals(bytes) ? text : v;
}

/** @param {Server} s */
function propertiesFile(s) {
  return path.join(s.folder, "server.properties");
}

/** @param {Server} s */
function readPropertiesText(s) {
  try {
    return fs.readFileSync(propertiesFile(s), "latin1");
  } catch (err) {
    if (/** @type {any} */ (err).code === "ENOENT") return "";
    throw new Error(`server.properties를 읽지 못했습니다: ${describeFsError(err)}`);
  }
}

/** The same without blocking. @param {Server} s */
async function readPropertiesTextAsync(s) {
  try {
    return await fsp.readFile(propertiesFile(s), "latin1");
  } catch (err) {
    if (/** @type {any} */ (err).code === "ENOENT") return "";
    throw new Error(`server.properties를 읽지 못했습니다: ${describeFsError(err)}`);
  }
}

/** @param {Server} s @param {string} [text] the file's text when already read */
function readProperties(s, text = readPropertiesText(s)) {
  const { entries } = parseProperties(text);
  /** @type {Record<string, string | number | boolean>} */
  const values = {};
  for (const [key, spec] of Object.entries(PROPERTIES)) {
    const found = entries.filter((e) => e.key === key).pop();
    const raw = found ? displayValue(found.value) : "";
    const v = raw.trim();
    if (!found || (v === "" && spec.kind !== "text")) {
      values[key] = spec.def;
      continue;
    }
    switch (spec.kind) {
      case "bool":
        values[key] = v === "true";
        break;
      case "int":
      case "port":
        values[key] = /^\d+$/.test(v) ? Number(v) : spec.def;
        break;
      case "enum":
        // Versions before 1.14 store these as numbers.
        values[key] = /^\d$/.test(v) ? (spec.values && spec.values[Number(v)]) || spec.def : v;
        break;
      default:
        values[key] = raw;
    }
  }
  return values;
}

/** @param {Server} s @param {string} [text] the file's text when already read */
function serverPort(s, text) {
  const port = readProperties(s, text)["server-port"];
  return typeof port === "number" && port >= 1 && port <= 65535 ? port : 25565;
}

/**
 * Rewrites only the lines of the given keys; comments, unknown keys and their
 * order stay as they are, and keys the file lacks go at its end.
 * @param {string} text @param {Record<string, string>} changes
 */
function applyPropertyChanges(text, changes) {
  const { lines, entries } = parseProperties(text);
  const eol = text.includes("\r\n") ? "\r\n" : "\n";
  const endsWithEol = text === "" || /\n$/.test(text);
  if (endsWithEol) lines.pop();
  /** @type {(string | null)[]} */
  const out = [...lines];
  const done = new Set();
  for (const e of entries) {
    if (!(e.key in changes)) continue;
    if (done.has(e.key)) {
      for (let i = e.first; i <= e.last; i++) out[i] = null; // a later duplicate would override ours
      continue;
    }
    done.add(e.key);
    out[e.first] = `${e.key}=${escapeProperty(changes[e.key])}`;
    for (let i = e.first + 1; i <= e.last; i++) out[i] = null;
  }
  for (const [key, value] of Object.entries(changes)) if (!done.has(key)) out.push(`${key}=${escapeProperty(value)}`);
  const kept = /** @type {string[]} */ (out.filter((l) => l !== null));
  return kept.join(eol) + (endsWithEol || kept.length ? eol : "");
}

/** @param {Server} s @param {Record<string, any>} values */
function saveProperties(s, values) {
  const text = readPropertiesText(s);
  const { entries } = parseProperties(text);
  const current = readProperties(s);
  /** @type {Record<string, string>} */
  const changes = {};
  for (const [key, raw] of Object.entries(values)) {
    const spec = Object.prototype.hasOwnProperty.call(PROPERTIES, key) ? PROPERTIES[key] : null;
    if (!spec) throw new Error(`바꿀 수 없는 설정입니다: ${key}`);
    /** @type {string | number | boolean} */
    let next;
    let written;
    if (spec.kind === "port" || spec.kind === "int") {
      next = intArg(raw, spec.label, spec.min || 0, spec.max || 0);
      written = String(next);
    } else if (spec.kind === "bool") {
      if (typeof raw !== "boolean") throw new Error(`${spec.label} 값이 올바르지 않습니다.`);
      next = raw;
      written = String(raw);
    } else if (spec.kind === "enum") {
      if (typeof raw !== "string" || !spec.values || !spec.values.includes(raw)) throw new Error(`${spec.label} 값이 올바르지 않습니다.`);
      next = raw;
      const old = entries.filter((e) => e.key === key).pop();
      written = old && /^\s*\d\s*$/.test(old.value) ? String(spec.values.indexOf(raw)) : raw;
    } else {
      if (typeof raw !== "string" || raw.length > (spec.max || 0) || /[\u0000-\u001f\u007f]/.test(raw)) {
        throw new Error(`${withParticle(spec.label, "은/는")} 한 줄로 ${spec.max}자까지 쓸 수 있습니다.`);
      }
      next = raw;
      written = raw;
    }
    if (entries.some((e) => e.key === key) && current[key] === next) continue;
    changes[key] = written;
  }
  if (Object.keys(changes).length === 0) return current;
  writePropertyChanges(s, text, changes);
  return readProperties(s);
}

/** @param {Server} s @param {string} text the file as read @param {Record<string, string>} changes */
function writePropertyChanges(s, text, changes) {
  try {
    writeAtomic(propertiesFile(s), Buffer.from(applyPropertyChanges(text, changes), "latin1"));
  } catch (err) {
    throw new Error(`server.properties를 저장하지 못했습니다: ${describeFsError(err)}`);
  }
}

/** Sets keys the app manages itself, outside the settings form. @param {Server} s @param {Record<string, string>} changes */
function setProperties(s, changes) {
  writePropertyChanges(s, readPropertiesText(s), changes);
}

/** One key's value as written, or "". @param {Server} s @param {string} key */
function propertyValue(s, key) {
  const found = parseProperties(readPropertiesText(s)).entries.filter((e) => e.key === key).pop();
  return found ? displayValue(found.value) : "";
}

/** What the window needs to draw the settings form. */
function propertyForm() {
  return Object.fromEntries(Object.entries(PROPERTIES).map(([k, p]) => [k, { kind: p.kind, label: p.label, min: p.min, max: p.max, values: p.values }]));
}

module.exports = { readPropertiesTextAsync, parseProperties, applyPropertyChanges, readProperties, saveProperties, setProperties, propertyValue, serverPort, propertyForm };
