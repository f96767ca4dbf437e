"use strict";

// The window as a closed door, run against the Electron stand-in: the page gets only the
// permission its copy buttons need, the app sets no menu (no Reload or developer-tools keys),
// and only the main frame of our own page may call the app's actions. The stand-in hands out
// a new frame wrapper at every read, as Electron may.

const test = require("node:test");
const assert = require("node:assert/strict");
const { runApp } = require("./lib/run-app");

test("only our page's main frame may copy or call, and text gets the edit menu", async () => {
  const r = await runApp({ scenario: "lockdown", marker: null });
  assert.ok(r.events.some((e) => e.type === "driver-done"), r.stderr);
  const types = r.events.map((e) => e.type);
  assert.deepEqual(r.events.filter((e) => e.type === "application-menu"), [{ type: "application-menu", menu: null }]);
  assert.ok(types.indexOf("application-menu") < types.indexOf("window-created"), "the menu is gone before the window opens");
  assert.deepEqual(r.events.filter((e) => e.type === "permission").map(({ what, request, check }) => [what, request, check]), [
    ["copy from our page", true, true],
    ["clipboard read", false, false],
    ["camera", false, false],
    ["copy from a frame inside our page", false, false],
    ["copy from another page", false, false],
    ["copy from another window", false, false],
    ["copy checked without a window", null, false],
  ]);
  const refused = "Error invoking remote method 'action': Error: 알 수 없는 화면의 요청입니다.";
  assert.deepEqual(r.events.filter((e) => e.type === "caller").map(({ caller, accepted, message }) => [caller, accepted, message]), [
    ["our page's main frame", true, undefined],
    ["a frame inside our page", false, refused],
    ["another frame of our process", false, refused],
    ["our main frame showing another page", false, refused],
    ["another window", false, refused],
  ]);
  const menus = r.events.filter((e) => e.type === "menu-popup" || e.type === "menus-done").map((e) => e.items?.map((/** @type {any} */ i) => `${i.role}:${i.enabled}`));
  assert.deepEqual(menus, [
    ["cut:false", "copy:false", "paste:true", "undefined:undefined", "selectAll:true"],
    ["copy:true"],
    undefined, // nothing selected outside a text field: no menu
  ]);
});
