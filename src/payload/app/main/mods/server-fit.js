"use strict";

// Owns what of Modrinth fits a server: the folder its mods or plugins go in, the loaders it runs,
// the search narrowed to them and its game version, and the newest version of a project it can take.

const { SOFTWARE } = require("../servers/settings");
const { withParticle } = require("../../shared/particle");
const { searchProjects, getProject, getVersion, projectVersions } = require("./modrinth");

/** @typedef {import("../servers/settings").Server} Server */
/** @typedef {import("./modrinth").Version} Version */
/** @typedef {{ folder: "mods" | "plugins", kind: string, loaders: string[], gameVersion: string }} Fit */

// Paper runs the plugins written for Spigot and Bukkit too.
const FITS = {
  paper: { folder: "plugins", kind: "플러그인", loaders: ["paper", "spigot", "bukkit"] },
  fabric: { folder: "mods", kind: "모드", loaders: ["fabric"] },
  neoforge: { folder: "mods", kind: "모드", loaders: ["neoforge"] },
  forge: { folder: "mods", kind: "모드", loaders: ["forge"] },
};
const SERVER_RUNS = ["server_side:required", "server_side:optional"];

/** @param {Server} s @returns {Fit} */
function fitOf(s) {
  const fit = FITS[/** @type {keyof typeof FITS} */ (s.software)];
  if (!fit) {
    const name = SOFTWARE[/** @type {keyof typeof SOFTWARE} */ (s.software)] ?? s.software;
    throw new Error(`${withParticle(name, "은/는")} 모드나 플러그인을 받지 않습니다. Paper, Fabric, NeoForge, Forge 서버에서 쓸 수 있습니다.`);
  }
  if (!s.gameVersion) throw new Error("서버의 게임 버전을 알 수 없어 맞는 모드를 찾을 수 없습니다.");
  return /** @type {Fit} */ ({ ...fit, gameVersion: s.gameVersion });
}

/** Projects that run on the server: its loaders, its game version, and a side that is the server's. @param {Fit} fit @param {string} query @param {number} offset */
function searchForServer(fit, query, offset) {
  // Plugins carry Paper, Spigot or Bukkit among their categories; the loader alone tells them from mods.
  const type = fit.folder === "mods" ? [["project_type:mod"]] : [];
  return searchProjects(query, [...type, fit.loaders.map((l) => `categories:${l}`), [`versions:${fit.gameVersion}`], SERVER_RUNS], offset);
}

/**
 * Modpacks, for bringing one in as a server: of a loader and a game version when given.
 * @param {string} query @param {{ loader?: string, gameVersion?: string, offset?: number }} [narrow]
 */
function searchModpacks(query, narrow = {}) {
  /** @type {string[][]} */
  const facets = [["project_type:modpack"], SERVER_RUNS];
  if (narrow.loader) facets.push([`categories:${narrow.loader}`]);
  if (narrow.gameVersion) facets.push([`versions:${narrow.gameVersion}`]);
  return searchProjects(query, facets, narrow.offset ?? 0);
}

/** @param {Version} v @param {Fit} fit */
const fits = (v, fit) => v.game_versions.includes(fit.gameVersion) && v.loaders.some((l) => fit.loaders.includes(l));

/** The newest version of the project the server can take, releases before test builds; null when none. @param {string} projectId @param {Fit} fit */
async function newestFitting(projectId, fit) {
  const versions = (await projectVersions(projectId, fit.loaders, fit.gameVersion)).filter((v) => fits(v, fit) && v.files.length > 0);
  return versions.find((v) => v.version_type === "release") ?? versions[0] ?? null;
}

/**
 * Modrinth as an install plans it, narrowed to the server. A dependency pinned to a version made
 * for another game version falls back to the newest one that fits, and refuses when none does.
 * @param {Fit} fit @returns {import("./mod-plan").ModSource}
 */
function sourceFor(fit) {
  /** @type {Map<string, Promise<import("./modrinth").Project>>} */
  const projects = new Map();
  return {
    project: (id) => {
      if (!projects.has(id)) projects.set(id, getProject(id));
      return /** @type {Promise<import("./modrinth").Project>} */ (projects.get(id));
    },
    version: async (id) => {
      const pinned = await getVersion(id);
      if (fits(pinned, fit)) return pinned;
      const newest = await newestFitting(pinned.project_id, fit);
      if (newest) return newest;
      const { title } = await getProject(pinned.project_id);
      throw new Error(`Modrinth에 이 서버의 버전용 ${withParticle(`'${title}'`, "이/가")} 없어 설치하지 않았습니다.`);
    },
    newestFitting: (projectId) => newestFitting(projectId, fit),
  };
}

module.exports = { fitOf, searchForServer, searchModpacks, newestFitting, sourceFor };
