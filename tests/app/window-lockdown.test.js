"use strict";

// The window as a closed door, run against the Electron stand-in: the page gets no
// permissions, the app sets no menu (no Reload or developer-tools keys), and only
// the main frame of our own page may call the app's actions.

const test = require("node:test");
const assert = require("node:assert/strict");
const { runApp } = require("./lib/run-app");

test("permissions are refused, no menu is set, and only our page's main frame is heard", async () => {
  const r = await runApp({ scenario: "lockdown", marker: null });
  assert.ok(r.events.some((e) => e.type === "driver-done"), r.stderr);
  const types = r.events.map((e) => e.type);
  assert.deepEqual(r.events.filter((e) => e.type === "application-menu"), [{ type: "application-menu", menu: null }]);
  assert.ok(types.indexOf("application-menu") < types.indexOf("window-created"), "the menu is gone before the window opens");
  assert.deepEqual(r.events.find((e) => e.type === "permission"), { type: "permission", request: false, check: false });
  const refused = "Error invoking remote method 'action': Error: 알 수 없는 화면의 요청입니다.";
  assert.deepEqual(r.events.filter((e) => e.type === "caller").map(({ caller, accepted, message }) => [caller, accepted, message]), [
    ["our page's main frame", true, undefined],
    ["a frame inside our page", false, refused],
    ["our main frame showing another page", false, refused],
    ["another window", false, refused],
  ]);
});
