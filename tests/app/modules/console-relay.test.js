"use strict";

// A chatty server's console reaches the window in few messages: one per short tick, nothing
// while the window is hidden, and a tail asked for on show that no gathered line repeats.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const { relayConsole, consoleTail } = mainModule("app/console-relay.js");
const { appendLog, forgetRuntime } = mainModule("servers/runtimes.js");
const { settings } = mainModule("servers/settings.js");

/** @type {string[]} */
let sent = [];
let visible = true;
const contents = /** @type {any} */ ({ send: (/** @type {string} */ channel, /** @type {string} */ text) => sent.push(`${channel}:${text}`) });
relayConsole(() => (visible ? contents : null));

const shown = /** @type {any} */ ({ id: "shown" });
const other = /** @type {any} */ ({ id: "other" });
const tick = () => new Promise((resolve) => setTimeout(resolve, 120));

test("the console goes to the window in one message per tick, only while it is shown", async (t) => {
  const cases = [
    { name: "lines of one tick are one message; another server's lines stay out", visible: true, lines: ["a", "b", "c"], sent: ["log:a\nb\nc"] },
    { name: "a hidden window is sent nothing", visible: false, lines: ["a", "b"], sent: [] },
    { name: "a flood sends only the lines the window keeps", visible: true, lines: Array.from({ length: 2500 }, (_, i) => `l${i}`), sent: [`log:${Array.from({ length: 2000 }, (_, i) => `l${i + 500}`).join("\n")}`] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      forgetRuntime("shown");
      settings.selectedId = "shown";
      sent = [];
      visible = c.visible;
      for (const line of c.lines) {
        appendLog(shown, line);
        appendLog(other, `other ${line}`);
      }
      await tick();
      assert.deepEqual(sent, c.sent);
      assert.deepEqual(consoleTail(shown), c.lines.slice(-2000), "the tail holds every line the server wrote");
    });
  }
});

test("lines gathered when the window asks for the tail arrive before it, never after it as repeats", async () => {
  forgetRuntime("shown");
  settings.selectedId = "shown";
  visible = true;
  sent = [];
  appendLog(shown, "before");
  const tail = consoleTail(shown);
  assert.deepEqual(sent, ["log:before"]);
  assert.deepEqual(tail, ["before"]);
  await tick();
  assert.deepEqual(sent, ["log:before"]);
});
