"use strict";

// Installing one mod must bring what it needs and nothing that breaks the server: required
// dependencies follow (once, even in a cycle), a clash in either direction refuses the whole
// install, and mods that only a player's game runs are named for the players, not installed.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const { planInstall } = mainModule("mods/mod-plan.js");

/**
 * A tiny Modrinth: projects by id, each with one version fitting the server unless `fits` is false.
 * @param {Record<string, { title?: string, server?: string, client?: string, fits?: boolean, deps?: [string, string][] }>} graph
 */
function modrinth(graph) {
  const asked = [];
  const versionOf = (/** @type {string} */ id) => ({
    id: `${id}-v`,
    project_id: id,
    version_number: "1.0",
    files: [],
    dependencies: (graph[id].deps ?? []).map(([type, on]) => ({ project_id: on, version_id: null, dependency_type: type })),
  });
  return {
    asked,
    source: {
      project: async (/** @type {string} */ id) => {
        asked.push(id);
        const p = graph[id];
        return { id, title: p.title ?? id, server_side: p.server ?? "required", client_side: p.client ?? "optional" };
      },
      version: async (/** @type {string} */ versionId) => versionOf(versionId.replace(/-v$/, "")),
      newestFitting: async (/** @type {string} */ id) => (graph[id].fits === false ? null : versionOf(id)),
    },
    versionOf,
  };
}

test("an install brings its required dependencies once, even when they need each other", async () => {
  const { source, versionOf } = modrinth({
    create: { title: "Create", deps: [["required", "flywheel"], ["optional", "jei"], ["embedded", "lib-inside"]] },
    flywheel: { title: "Flywheel", deps: [["required", "create"], ["required", "api"]] },
    api: { title: "Fabric API" },
    jei: { title: "JEI" },
    "lib-inside": { title: "Inside" },
  });
  const plan = await planInstall(versionOf("create"), [], source);
  assert.deepEqual(plan.install.map((m) => m.project.id), ["create", "flywheel", "api"]);
  assert.deepEqual(plan.optional, ["JEI"], "optional ones are offered, not installed");
  assert.deepEqual(plan.playersNeed, []);
});

test("what is already installed is not fetched again", async () => {
  const { source, versionOf } = modrinth({ a: { deps: [["required", "api"]] }, api: {} });
  const plan = await planInstall(versionOf("a"), [{ projectId: "api", title: "Fabric API", incompatible: [] }], source);
  assert.deepEqual(plan.install.map((m) => m.project.id), ["a"]);
});

test("mods that only a player's game runs", async () => {
  const { source, versionOf } = modrinth({
    shaders: { title: "Iris", server: "unsupported" },
    map: { title: "Map", client: "required", deps: [["required", "hud"]] },
    hud: { title: "Map HUD", server: "unsupported" },
  });
  await assert.rejects(planInstall(versionOf("shaders"), [], source), { message: "'Iris'는 서버에서 쓰지 않는 모드입니다. 친구들이 각자 게임에 설치하면 됩니다." });
  const plan = await planInstall(versionOf("map"), [], source);
  assert.deepEqual(plan.install.map((m) => m.project.id), ["map"]);
  assert.deepEqual(plan.playersNeed.map((p) => p.title), ["Map", "Map HUD"], "both are named for the players: one is needed on both sides, one only on theirs");
});

test("a clash or a missing dependency refuses the whole install, naming both", async () => {
  const cases = [
    {
      name: "the new mod refuses one installed",
      graph: { sodium: { title: "Sodium", deps: [["incompatible", "opti"]] } },
      installed: [{ projectId: "opti", title: "OptiFabric", incompatible: [] }],
      chosen: "sodium",
      message: "'Sodium'은 이미 있는 'OptiFabric'와 함께 쓸 수 없어 설치하지 않았습니다.",
    },
    {
      name: "an installed mod refuses the new one's dependency",
      graph: { a: { title: "A", deps: [["required", "b"]] }, b: { title: "B" } },
      installed: [{ projectId: "old", title: "구형 모드", incompatible: ["b"] }],
      chosen: "a",
      message: "이미 있는 '구형 모드'가 'B'와 함께 쓸 수 없어 설치하지 않았습니다.",
    },
    {
      name: "two dependencies that refuse each other",
      graph: { a: { title: "A", deps: [["required", "b"], ["required", "c"]] }, b: { title: "B" }, c: { title: "C", deps: [["incompatible", "b"]] } },
      installed: [],
      chosen: "a",
      message: "'C'는 이미 있는 'B'와 함께 쓸 수 없어 설치하지 않았습니다.",
    },
    {
      name: "a required dependency with no version for this server",
      graph: { a: { title: "A", deps: [["required", "b"]] }, b: { title: "옛 라이브러리", fits: false } },
      installed: [],
      chosen: "a",
      message: "'A'에 필요한 '옛 라이브러리'가 이 서버의 버전용으로는 없어 설치하지 않았습니다.",
    },
  ];
  for (const c of cases) {
    const { source, versionOf } = modrinth(c.graph);
    await assert.rejects(planInstall(versionOf(c.chosen), c.installed, source), { message: c.message }, c.name);
  }
});
