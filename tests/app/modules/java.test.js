"use strict";

// The Java majors each game version runs on.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const { javaMajorsFor } = mainModule("java/java.js");

test("the Java runtime is picked by the game version", () => {
  const cases = [
    ["1.8.9", [8, 11]],
    ["1.16.5", [8, 11]],
    ["1.17", [17, 21]],
    ["1.20.4", [17, 21]],
    ["1.20.5", [21, 25]],
    ["1.21.4", [21, 25]],
    ["1.22", [25]],
    ["26.1", [25]],
    ["21w19a", [17, 21]],
    ["24w14a", [21, 25]],
    ["24w13a", [17, 21]],
    ["", null],
    ["beta", null],
  ];
  for (const [version, majors] of cases) assert.deepEqual(javaMajorsFor(version), majors, version);
});
