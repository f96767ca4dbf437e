"use strict";

// Owns naming the mods that a failed start points at: the "Suspected Mods" and mod-loading
// sections of the loaders' crash reports, and the lines their dependency checks log. Where
// neither names a mod for sure, it names none.

// The few a banner can show; a report blaming more blames none in particular.
const MOST = 3;
const NONE = /^(none|unknown)$/i;

/** "Create (create), Version: 0.5.1" gives "Create"; anything else, the whole entry. @param {string} entry */
function modName(entry) {
  const named = /^(.+?) \([\w.-]+\)/.exec(entry);
  return (named ? named[1] : entry.split(",")[0]).trim();
}

/** @param {string[]} names */
function fewDistinct(names) {
  const distinct = [...new Set(names.filter((n) => n && !NONE.test(n)))];
  return distinct.length <= MOST ? distinct : [];
}

/**
 * The mods a Forge or NeoForge crash report names as the cause, most certain first.
 * @param {string} text @returns {string[]}
 */
function suspectsInReport(text) {
  const lines = text.split(/\r?\n/);
  /** @type {string[]} */
  const suspected = [];
  lines.forEach((line, i) => {
    const head = /^Suspected Mods?:\s*(.*)$/.exec(line.trim());
    if (!head) return;
    if (head[1]) {
      suspected.push(modName(head[1]));
      return;
    }
    // The entries follow one tab in; their details go deeper.
    for (let j = i + 1; j < lines.length && /^\t/.test(lines[j]); j++) {
      if (!/^\t\t/.test(lines[j])) suspected.push(modName(lines[j].trim()));
    }
  });
  if (suspected.length) return fewDistinct(suspected);
  const failed = [...text.matchAll(/Failure message: (.+?) \([\w.-]+\) has failed to load correctly/g)].map((m) => m[1].trim());
  if (failed.length) return fewDistinct(failed);
  const files = [...text.matchAll(/^\s*Mod File: .*?([^\\/\s]+\.jar)\s*$/gm)].map((m) => m[1]);
  return fewDistinct(files);
}

// Fabric: "Mod 'Lithium' (lithium) 0.11.2 requires any version of fabric-api, which is missing!" and
// older loaders' "Could not find required mod: lithium requires ..."; Forge and NeoForge:
// "Mod ID: 'curios', Requested by: 'artifacts', ...".
const LOG_PATTERNS = [/Mod '([^']+)' \([\w.-]+\) \S+ (?:requires|is incompatible with) /, /Could not find required mod: ([\w.-]+) requires/, /Mod ID: '[^']+', Requested by: '([^']+)'/];

/** The mod a console line blames, or null. @param {string} line */
function suspectInLogLine(line) {
  for (const p of LOG_PATTERNS) {
    const m = p.exec(line);
    if (m) return m[1];
  }
  return null;
}

module.exports = { suspectsInReport, suspectInLogLine, fewDistinct };
