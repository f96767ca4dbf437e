"use strict";

// Owns deciding what installing one mod or plugin from Modrinth brings with it: the required
// dependencies, what clashes with what is there, and what only the players' own games need.

const { withParticle } = require("../../shared/particle");

/** A title in quotes with the particle that fits it. @param {string} title @param {"이/가" | "은/는" | "과/와"} pair */
const quoted = (title, pair) => withParticle(`'${title}'`, pair);

/**
 * @typedef {{ version_id?: string | null, project_id?: string | null, dependency_type: string }} Dependency
 * @typedef {{ id: string, project_id: string, version_number: string, files: any[], dependencies?: Dependency[] }} ModVersion
 * @typedef {{ id: string, slug?: string, title: string, client_side?: string, server_side?: string }} ModProject
 * @typedef {{
 *   project: (id: string) => Promise<ModProject>,
 *   version: (id: string) => Promise<ModVersion>,
 *   newestFitting: (projectId: string) => Promise<ModVersion | null>,
 * }} ModSource what Modrinth answers, already narrowed to the server's loader and game version
 * @typedef {{ projectId: string, title: string, incompatible: string[] }} InstalledMod
 * @typedef {{ project: ModProject, version: ModVersion }} PlannedMod
 */

/** @param {ModProject} p */
const serverIgnores = (p) => p.server_side === "unsupported";

/**
 * What installing `chosen` on the server means. Refuses, with the reason, when it or a required
 * dependency does not run on a server, has no version for this server, or clashes with a mod
 * that is installed or would be.
 * @param {ModVersion} chosen @param {InstalledMod[]} installed @param {ModSource} source
 * @returns {Promise<{ install: PlannedMod[], playersNeed: ModProject[], optional: string[] }>}
 */
async function planInstall(chosen, installed, source) {
  const installedById = new Map(installed.map((m) => [m.projectId, m]));
  /** @type {Map<string, PlannedMod>} */
  const planned = new Map();
  /** @type {Map<string, ModProject>} */
  const playersNeed = new Map();
  /** @type {Set<string>} */
  const optional = new Set();
  /** @type {{ version: ModVersion, neededBy: string | null }[]} */
  const queue = [{ version: chosen, neededBy: null }];

  while (queue.length) {
    const { version, neededBy } = /** @type {{ version: ModVersion, neededBy: string | null }} */ (queue.shift());
    if (planned.has(version.project_id) || installedById.has(version.project_id)) continue;
    const project = await source.project(version.project_id);
    if (serverIgnores(project)) {
      if (neededBy === null) throw new Error(`${quoted(project.title, "은/는")} 서버에서 쓰지 않는 모드입니다. 친구들이 각자 게임에 설치하면 됩니다.`);
      playersNeed.set(project.id, project);
      continue;
    }
    if (project.client_side === "required") playersNeed.set(project.id, project);
    planned.set(project.id, { project, version });

    for (const dep of version.dependencies ?? []) {
      const depVersion = dep.version_id ? await source.version(dep.version_id) : null;
      const depProjectId = dep.project_id ?? depVersion?.project_id;
      if (!depProjectId) continue;
      if (dep.dependency_type === "incompatible") {
        const clash = installedById.get(depProjectId)?.title ?? planned.get(depProjectId)?.project.title;
        if (clash) throw new Error(`${quoted(project.title, "은/는")} 이미 있는 ${quoted(clash, "과/와")} 함께 쓸 수 없어 설치하지 않았습니다.`);
      } else if (dep.dependency_type === "optional") {
        if (!installedById.has(depProjectId)) optional.add(depProjectId);
      } else if (dep.dependency_type === "required") {
        const next = depVersion ?? (await source.newestFitting(depProjectId));
        if (!next) {
          const needed = await source.project(depProjectId);
          throw new Error(`'${project.title}'에 필요한 ${quoted(needed.title, "이/가")} 이 서버의 버전용으로는 없어 설치하지 않았습니다.`);
        }
        queue.push({ version: next, neededBy: project.id });
      }
    }
  }

  // A mod already installed may itself refuse one that is now coming.
  for (const mod of installed) {
    for (const refused of mod.incompatible) {
      const coming = planned.get(refused);
      if (coming) {
        const title = coming.project.title;
        throw new Error(`이미 있는 ${quoted(mod.title, "이/가")} ${quoted(title, "과/와")} 함께 쓸 수 없어 설치하지 않았습니다.`);
      }
    }
  }

  const optionalTitles = [];
  for (const id of optional) if (!planned.has(id)) optionalTitles.push((await source.project(id)).title);
  return { install: [...planned.values()], playersNeed: [...playersNeed.values()], optional: optionalTitles };
}

module.exports = { planInstall };
