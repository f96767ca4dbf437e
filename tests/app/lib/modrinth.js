"use strict";

// Adds Modrinth to the publisher fixture: its search, project and version endpoints answering by
// their query as the real API does, over a small graph of projects, and their files on the CDN —
// good ones, one with a wrong SHA-512, one cut off and one that never finishes.

const crypto = require("node:crypto");
const { bytes } = require("./publishers");

const API = "api.modrinth.com";
const CDN = "cdn.modrinth.com";
const sha512 = (/** @type {Buffer} */ b) => crypto.createHash("sha512").update(b).digest("hex");

/**
 * The graph: each project with its sides, its loaders and game versions, and its versions in order
 * of release (the last is the newest); a dependency is [type, project id].
 * `file` is how its files are served: good (default), badsum, cut or slow.
 */
const PROJECTS = {
  create: { title: "Create", client: "required", versions: ["1.0.0", "1.1.0"], deps: [["required", "flywheel"], ["optional", "jei"]] },
  flywheel: { title: "Flywheel", client: "required", deps: [["required", "create"]] },
  jei: { title: "JEI", description: "레시피를 찾아 보는 모드" },
  lithium: { title: "Lithium", description: "서버를 빠르게 하는 모드", client: "optional", deps: [["incompatible", "phosphor"]], versions: ["0.11.1", "0.11.2", "0.11.3"] },
  phosphor: { title: "Phosphor" },
  iris: { title: "Iris Shaders", server: "unsupported", client: "required" },
  minimap: { title: "Xaero's Minimap", server: "optional", client: "required", deps: [["required", "minimap-hud"]] },
  "minimap-hud": { title: "Minimap HUD", server: "unsupported", client: "required" },
  "needs-old": { title: "Old Friend", deps: [["required", "oldlib"]] },
  oldlib: { title: "Old Library", games: ["1.16.5"] },
  "pair-a": { title: "Pair A", deps: [["required", "pair-b"]] },
  "pair-b": { title: "Pair B", file: "badsum" },
  broken: { title: "Broken Download", file: "badsum" },
  cutoff: { title: "Cut Off", file: "cut" },
  slow: { title: "Slow Mod", file: "slow" },
  "forge-only": { title: "Forge Only", loaders: ["forge"] },
  essentials: { title: "EssentialsX", description: "서버에 꼭 필요한 명령어 모음", type: "mod", loaders: ["paper", "spigot", "bukkit"], games: ["1.21.4"], client: "unsupported" },
  "old-pack": { title: "Old Pack", type: "modpack" },
};

/** @param {{ route: (host: string, p: string, r: any) => void, files: Record<string, Buffer> }} publishers */
function addModrinth(publishers) {
  const { route } = publishers;
  const json = (/** @type {unknown} */ v) => ({ body: Buffer.from(JSON.stringify(v)), type: "application/json" });
  /** How many versions of each project are out so far; a test may release the next. */
  const released = new Map(Object.keys(PROJECTS).map((id) => [id, 1]));

  const project = (/** @type {string} */ id) => {
    const p = PROJECTS[/** @type {keyof typeof PROJECTS} */ (id)];
    return {
      id,
      project_id: id,
      slug: id,
      title: p.title,
      description: p.description ?? `${p.title} 설명`,
      downloads: 1000 + id.length * 37,
      project_type: p.type ?? "mod",
      client_side: p.client ?? "optional",
      server_side: p.server ?? "required",
      loaders: p.loaders ?? ["fabric"],
      categories: p.loaders ?? ["fabric"],
      game_versions: p.games ?? ["1.20.1"],
      versions: p.games ?? ["1.20.1"],
    };
  };
  const version = (/** @type {string} */ id, /** @type {number} */ n) => {
    const p = PROJECTS[/** @type {keyof typeof PROJECTS} */ (id)];
    const number = (p.versions ?? ["1.0.0"])[n];
    const filename = `${id}-${number}.jar`;
    const jar = bytes(filename, 40000 + n);
    publishers.files[`modrinth:${filename}`] = jar;
    const filePath = `/data/${id}/versions/${number}/${filename}`;
    route(CDN, filePath, p.file === "cut" ? { body: jar, cut: true } : p.file === "slow" ? { body: jar, slow: true } : { body: jar });
    return {
      id: `${id}-v${n}`,
      project_id: id,
      name: `${p.title} ${number}`,
      version_number: number,
      version_type: "release",
      date_published: `2026-0${n + 1}-01T00:00:00Z`,
      game_versions: p.games ?? ["1.20.1"],
      loaders: p.loaders ?? ["fabric"],
      dependencies: (p.deps ?? []).map(([type, on]) => ({ version_id: null, project_id: on, file_name: null, dependency_type: type })),
      files: [{ hashes: { sha512: p.file === "badsum" ? sha512(Buffer.from("another file")) : sha512(jar), sha1: "0" }, url: `https://${CDN}${filePath}`, filename, primary: true, size: jar.length }],
    };
  };
  const versionsOf = (/** @type {string} */ id) => Array.from({ length: released.get(id) ?? 0 }, (_, n) => version(id, n)).reverse();

  route(API, "/v2/search", (/** @type {URLSearchParams} */ q) => {
    const facets = /** @type {string[][]} */ (JSON.parse(q.get("facets") || "[]"));
    const query = (q.get("query") || "").toLowerCase();
    const has = (/** @type {any} */ p, /** @type {string} */ term) => {
      const [field, value] = term.split(":");
      if (field === "project_type") return p.project_type === value;
      if (field === "categories") return p.categories.includes(value);
      if (field === "versions") return p.versions.includes(value);
      if (field === "server_side") return p.server_side === value;
      return false;
    };
    const hits = Object.keys(PROJECTS)
      .map(project)
      .filter((p) => facets.every((anyOf) => anyOf.some((term) => has(p, term))))
      .filter((p) => !query || p.title.toLowerCase().includes(query));
    const offset = Number(q.get("offset") || 0);
    const limit = Number(q.get("limit") || 10);
    return json({ hits: hits.slice(offset, offset + limit), offset, limit, total_hits: hits.length });
  });
  for (const id of Object.keys(PROJECTS)) {
    route(API, `/v2/project/${id}`, json(project(id)));
    route(API, `/v2/project/${id}/version`, (/** @type {URLSearchParams} */ q) => {
      const loaders = JSON.parse(q.get("loaders") || "null");
      const games = JSON.parse(q.get("game_versions") || "null");
      return json(versionsOf(id).filter((v) => (!loaders || v.loaders.some((l) => loaders.includes(l))) && (!games || v.game_versions.some((g) => games.includes(g)))));
    });
    versionsOf(id);
    for (let n = 0; n < (PROJECTS[/** @type {keyof typeof PROJECTS} */ (id)].versions ?? [""]).length; n++) route(API, `/v2/version/${id}-v${n}`, json(version(id, n)));
  }
  return {
    /** Puts out the project's next version. @param {string} id */
    release(id) {
      released.set(id, (released.get(id) ?? 0) + 1);
    },
  };
}

module.exports = { addModrinth };
