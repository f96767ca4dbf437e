"use strict";

// The sign-in toggle shows whether the system will really start the app.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");
const { __control: control } = require("electron");

const { startsAtSignIn, setStartAtSignIn } = mainModule("app/app-start.js");

test("the sign-in toggle reads off once the app is turned off in the Task Manager's Startup tab", async (t) => {
  const cases = [
    { name: "turned on in the app", on: true, tabOff: false, win32: true, linux: true },
    { name: "turned off in the Startup tab, its run key kept", on: true, tabOff: true, win32: false, linux: true },
    { name: "turned off in the app", on: false, tabOff: false, win32: false, linux: false },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      setStartAtSignIn({ on: c.on });
      control.startupTabOff = c.tabOff;
      assert.equal(startsAtSignIn("win32"), c.win32);
      assert.equal(startsAtSignIn("linux"), c.linux);
    });
  }
  control.startupTabOff = false;
});
