"use strict";

// A mapping made through the Windows UPnP helper is looked at again like a router's lease: a new
// address of the router is followed, a mapping the router forgot is made again, one another program
// took is lost, and the helper failing to run says nothing about the router.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

// The helper as the tests play it; put in before helper-mapping.js takes it.
const windowsUpnp = mainModule("network/windows-upnp.js");
/** @type {string[]} */
let runs = [];
/** @type {(mode: string) => Promise<string>} */
let helper = async () => "";
windowsUpnp.runUpnpHelper = (/** @type {string} */ mode) => {
  runs.push(mode);
  return helper(mode);
};
/** Answers in turn, an error thrown as the helper's failure. @param {(string | Error)[]} answers */
const answering = (answers) => async (/** @type {string} */ mode) => {
  const answer = answers.shift();
  if (answer === undefined) throw new Error(`no answer left for ${mode}`);
  if (answer instanceof Error) throw answer;
  return answer;
};
const settle = () => new Promise((resolve) => setImmediate(resolve));
const { limits } = mainModule("platform/limits.js");
const { createHelperMapping } = mainModule("network/helper-mapping.js");

const taken = Object.assign(new Error("다른 프로그램이 이 포트를 이미 쓰고 있습니다."), { code: "taken" });
const noRouter = Object.assign(new Error("공유기가 UPnP에 답하지 않습니다."), { code: "nonat" });

test("each look at the mapping", async (t) => {
  const cases = [
    { name: "the same address: nothing to tell", later: ["OURS 203.0.113.9"], modes: ["probe"], events: [] },
    { name: "a new address is followed", later: ["OURS 198.51.100.4"], modes: ["probe"], events: [["changed", { externalAddress: "198.51.100.4", externalPort: 25565 }]] },
    { name: "forgotten by a restarted router: made again", later: ["FREE", "ADDED 198.51.100.4"], modes: ["probe", "add"], events: [["changed", { externalAddress: "198.51.100.4", externalPort: 25565 }]] },
    { name: "taken by another program", later: ["TAKEN"], modes: ["probe"], events: [["lost", "다른 프로그램이 공유기에서 이 포트를 가져갔습니다."]] },
    { name: "forgotten, and another program took it before we could", later: ["FREE", taken], modes: ["probe", "add"], events: [["lost", taken.message]] },
    { name: "the helper could not ask the router: kept, asked again next time", later: [noRouter, "OURS 203.0.113.9"], modes: ["probe", "probe"], events: [], looks: 2 },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      t.mock.timers.enable({ apis: ["setTimeout"] });
      runs = [];
      const answers = ["ADDED 203.0.113.9", ...c.later];
      helper = answering(answers);
      const m = createHelperMapping({ port: 25565, ownerTag: "Wrenbarrow x", localIPv4: "192.0.2.10" });
      /** @type {any[]} */
      const events = [];
      m.on("changed", (now) => events.push(["changed", now]));
      m.on("lost", (err) => events.push(["lost", err.message]));
      assert.deepEqual(await m.start(), { externalAddress: "203.0.113.9", externalPort: 25565 });
      for (let i = 0; i < (c.looks || 1); i++) {
        t.mock.timers.tick(limits.helperRecheckMs);
        await settle();
      }
      assert.deepEqual(runs.slice(1), c.modes);
      assert.deepEqual(events, c.events);
      answers.push("REMOVED");
      assert.equal(await m.stop(), "REMOVED");
      t.mock.timers.tick(10 * limits.helperRecheckMs);
      await settle();
      assert.equal(runs.at(-1), "remove", "nothing runs after the stop");
    });
  }
});

test("a stop during a look waits for it, and the look's answer changes nothing any more", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  runs = [];
  /** @type {(answer: string) => void} */
  let answerProbe = () => {};
  helper = async (mode) => (mode === "probe" ? new Promise((resolve) => (answerProbe = resolve)) : mode === "add" ? "ADDED 203.0.113.9" : "REMOVED");
  const m = createHelperMapping({ port: 25565, ownerTag: "Wrenbarrow x", localIPv4: "192.0.2.10" });
  /** @type {string[]} */
  const events = [];
  m.on("changed", () => events.push("changed"));
  await m.start();
  t.mock.timers.tick(limits.helperRecheckMs);
  await settle();
  const stopping = m.stop();
  await settle();
  assert.deepEqual(runs, ["add", "probe"], "the removal waits for the look");
  answerProbe("OURS 198.51.100.4");
  assert.equal(await stopping, "REMOVED");
  assert.deepEqual(runs, ["add", "probe", "remove"]);
  assert.deepEqual(events, []);
});
