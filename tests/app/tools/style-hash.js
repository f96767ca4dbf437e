"use strict";
// Prints the CSP hash of index.html's style block; with --write, puts it into the policy.
const fs = require("node:fs");
const path = require("node:path");
const crypto = require("node:crypto");

const file = path.join(__dirname, "..", "..", "..", "src", "payload", "app", "index.html");
const html = fs.readFileSync(file, "utf8");
const m = /<style>([\s\S]*?)<\/style>/.exec(html);
if (!m) throw new Error("no style block");
const hash = "sha256-" + crypto.createHash("sha256").update(m[1], "utf8").digest("base64");
if (process.argv.includes("--write")) {
  fs.writeFileSync(file, html.replace(/style-src '[^']*'/, `style-src '${hash}'`));
}
console.log(hash);
