"use strict";

// The mod a failed start is blamed on comes from what the loaders write; anything less certain names none.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const { suspectsInReport, suspectInLogLine } = mainModule("mods/crash-suspect.js");

const HEAD = "---- Minecraft Crash Report ----\n// Who set us up the TNT?\n\nDescription: Exception in server tick loop\n\n-- Head --\nThread: Server thread\n";

test("crash reports name the suspected mods, else the mod that failed to load, else its file", () => {
  const cases = [
    {
      name: "Forge: one entry under the heading",
      text: `${HEAD}Suspected Mod: \n\tCreate (create), Version: 0.5.1.f\n\t\tIssue tracker URL: https://github.com/x/issues\n\t\tat TRANSFORMER/create@0.5.1.f/com.simibubi.create.Create.tick(Create.java:12)\nStacktrace:\n\tat net.minecraft.server.MinecraftServer.tick`,
      mods: ["Create"],
    },
    {
      name: "NeoForge: several, their details skipped",
      text: `${HEAD}Suspected Mods: \n\tFlywheel (flywheel), Version: 1.0.0\n\t\tat TRANSFORMER/flywheel@1.0.0/Flywheel.run\n\tCreate (create), Version: 6.0.4\n\t\tat TRANSFORMER/create@6.0.4/Create.run\nStacktrace:\n`,
      mods: ["Flywheel", "Create"],
    },
    { name: "on the heading's own line", text: `${HEAD}Suspected Mods: Applied Energistics 2 (ae2)\n`, mods: ["Applied Energistics 2"] },
    { name: "none suspected", text: `${HEAD}Suspected Mods: NONE\nStacktrace:\n`, mods: [] },
    {
      name: "a mod that failed to load",
      text: "-- Mod loading issue for: curios --\nDetails:\n\tMod file: /srv/mods/curios-5.jar\n\tFailure message: Curios API (curios) has failed to load correctly\n",
      mods: ["Curios API"],
    },
    { name: "only the mod's file", text: "-- Mod loading issue for: x --\nDetails:\n\tMod File: C:\\Users\\me\\server\\mods\\broken-1.2.jar\n", mods: ["broken-1.2.jar"] },
    { name: "too many to blame one", text: `${HEAD}Suspected Mods: \n\tA (a), Version: 1\n\tB (b), Version: 1\n\tC (c), Version: 1\n\tD (d), Version: 1\n`, mods: [] },
    { name: "a report that names nothing", text: `${HEAD}Stacktrace:\n\tat net.minecraft.server.Main.main\n`, mods: [] },
  ];
  for (const c of cases) assert.deepEqual(suspectsInReport(c.text), c.mods, c.name);
});

test("the loaders' dependency checks blame the mod that needs what is missing", () => {
  const cases = [
    ["\t - Mod 'Lithium' (lithium) 0.11.2 requires any version of fabric-api, which is missing!", "Lithium"],
    ["\t - Mod 'Sodium Extra' (sodium-extra) 0.5.1 is incompatible with any version of optifabric, which is present!", "Sodium Extra"],
    ["net.fabricmc.loader.discovery.ModResolutionException: Could not find required mod: lithium requires {fabric @ [>=0.5.0]}", "lithium"],
    ["\tMod ID: 'curios', Requested by: 'artifacts', Expected range: '[5.2.0,)', Actual version: '[MISSING]'", "artifacts"],
    ["[12:00:00] [Server thread/INFO]: Mod resolution failed", null],
    ["<Steve> Mod 'Lithium' (lithium) is great", null],
  ];
  for (const [line, mod] of cases) assert.equal(suspectInLogLine(line), mod, line);
});
