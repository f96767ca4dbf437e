"use strict";

// The app speaks one plain Korean: the same word for the same thing on every page and in every
// message, and no word a home host would have to look up. A line of user-visible text is any
// line of the app's source that holds Hangul outside a comment.

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");

const APP = path.join(__dirname, "..", "..", "src", "payload", "app");

/** Each word kept out of the app's texts, with the words the app uses instead. */
const GLOSSARY = [
  // 멈추다 reads as "froze": a server is turned off (꺼짐, 꺼지다, 끄다) by the 중지 button.
  [/멈[추춘춰췄춤출춥]/, "꺼짐, 꺼지다, 끄다, 중지하다"],
  [/배포처/, "the publisher's name, or 사이트"],
  [/검사값/, "손상되지 않았는지 확인"],
  [/IPv4 \(A\)|AAAA/, "IPv4 주소, IPv6 주소"],
];

function sourceFiles(dir = APP) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((d) => {
    const p = path.join(dir, d.name);
    if (d.isDirectory()) return d.name === "node_modules" ? [] : sourceFiles(p);
    return /\.(js|html)$/.test(d.name) ? [p] : [];
  });
}

test("the app's texts keep to its glossary", () => {
  const found = [];
  for (const file of sourceFiles()) {
    fs.readFileSync(file, "utf8").split("\n").forEach((line, i) => {
      const text = line.replace(/^\s*(\/\/|\/?\*).*$/, "").replace(/\s\/\/\s.*$/, "");
      if (!/[가-힣]/.test(text)) return;
      for (const [word, instead] of GLOSSARY) {
        const m = /** @type {RegExp} */ (word).exec(text);
        if (m) found.push(`${path.relative(APP, file)}:${i + 1} says "${m[0]}"; the app says: ${instead}`);
      }
    });
  }
  assert.deepEqual(found, []);
});
