"use strict";

// Owns asking Modrinth's public API: the search, a project, its versions and one version, each
// answer narrowed to the fields the app uses and checked on the way in.

const { getJson } = require("../platform/https-fetch");
const { isObject } = require("../platform/input-checks");

const MODRINTH_API = "https://api.modrinth.com/v2";
const SEARCH_PAGE = 20;
const ID_TEXT = /^[A-Za-z0-9_.-]{1,64}$/;
const SHA512_HEX = /^[0-9a-f]{128}$/;
// Only a plain name may become a file in the server's folder.
const JAR_NAME = /^[^\\/:*?"<>|\x00-\x1f]{1,120}\.jar$/i;

/**
 * @typedef {{ id: string, slug: string, title: string, description: string, downloads: number, icon: string,
 *   client_side: string, server_side: string, project_type: string }} Project
 * @typedef {{ url: string, filename: string, size: number, sha512: string, primary: boolean }} VersionFile
 * @typedef {{ version_id: string | null, project_id: string | null, dependency_type: string }} Dependency
 * @typedef {{ id: string, project_id: string, name: string, version_number: string, version_type: string,
 *   date_published: string, game_versions: string[], loaders: string[], dependencies: Dependency[], files: VersionFile[] }} Version
 */

/** @param {unknown} v */
const text = (v) => (typeof v === "string" ? v : "");
/** @param {unknown} v */
const textList = (v) => (Array.isArray(v) ? v.filter((x) => typeof x === "string") : []);
/** @param {unknown} v */
const idOrNull = (v) => (typeof v === "string" && ID_TEXT.test(v) ? v : null);

/** @param {unknown} id */
function idArg(id) {
  if (typeof id !== "string" || !ID_TEXT.test(id)) throw new Error("Modrinth의 프로젝트나 버전을 알 수 없습니다.");
  return id;
}

/** @param {any} raw a project, or a search hit (which names its id project_id) @returns {Project | null} */
function projectOf(raw) {
  if (!isObject(raw)) return null;
  const id = idOrNull(raw.id ?? raw.project_id);
  if (!id) return null;
  return {
    id,
    slug: idOrNull(raw.slug) ?? id,
    title: text(raw.title) || id,
    description: text(raw.description),
    downloads: Number.isSafeInteger(raw.downloads) ? raw.downloads : 0,
    icon: text(raw.icon_url),
    client_side: text(raw.client_side),
    server_side: text(raw.server_side),
    project_type: text(raw.project_type),
  };
}

/** @param {any} raw @returns {VersionFile | null} */
function fileOf(raw) {
  if (!isObject(raw) || typeof raw.url !== "string" || !JAR_NAME.test(text(raw.filename))) return null;
  const sha512 = text(raw.hashes?.sha512).toLowerCase();
  if (!SHA512_HEX.test(sha512)) return null;
  return { url: raw.url, filename: raw.filename, size: Number.isSafeInteger(raw.size) ? raw.size : 0, sha512, primary: raw.primary === true };
}

/** @param {any} raw @returns {Version | null} */
function versionOf(raw) {
  if (!isObject(raw)) return null;
  const id = idOrNull(raw.id);
  const projectId = idOrNull(raw.project_id);
  if (!id || !projectId) return null;
  return {
    id,
    project_id: projectId,
    name: text(raw.name),
    version_number: text(raw.version_number) || id,
    version_type: text(raw.version_type) || "release",
    date_published: text(raw.date_published),
    game_versions: textList(raw.game_versions),
    loaders: textList(raw.loaders),
    dependencies: (Array.isArray(raw.dependencies) ? raw.dependencies : [])
      .filter(isObject)
      .map((d) => ({ version_id: idOrNull(d.version_id), project_id: idOrNull(d.project_id), dependency_type: text(d.dependency_type) })),
    files: (Array.isArray(raw.files) ? raw.files : []).map(fileOf).filter((f) => f !== null),
  };
}

/** The file a version is installed as: the one Modrinth marks primary, else its first. @param {{ files: VersionFile[] }} v @returns {VersionFile | null} */
function primaryFile(v) {
  return v.files.find((f) => f.primary) ?? v.files[0] ?? null;
}

/**
 * One page of Modrinth's search. Each list in `facets` is a choice of one of its terms; all lists must hold.
 * @param {string} query @param {string[][]} facets @param {number} offset
 * @returns {Promise<{ hits: Project[], total: number }>}
 */
async function searchProjects(query, facets, offset) {
  const params = new URLSearchParams({
    query,
    facets: JSON.stringify(facets),
    index: query ? "relevance" : "downloads",
    limit: String(SEARCH_PAGE),
    offset: String(offset),
  });
  const answer = await getJson(`${MODRINTH_API}/search?${params}`);
  /** @type {any[]} */
  const raw = Array.isArray(answer?.hits) ? answer.hits : [];
  const hits = raw.map(projectOf).filter((p) => p !== null);
  return { hits, total: Number.isSafeInteger(answer?.total_hits) ? answer.total_hits : hits.length };
}

/** @param {string} idOrSlug @returns {Promise<Project>} */
async function getProject(idOrSlug) {
  const project = projectOf(await getJson(`${MODRINTH_API}/project/${encodeURIComponent(idArg(idOrSlug))}`));
  if (!project) throw new Error("Modrinth가 프로젝트 정보를 알려 주지 않았습니다.");
  return project;
}

/** @param {string} id @returns {Promise<Version>} */
async function getVersion(id) {
  const version = versionOf(await getJson(`${MODRINTH_API}/version/${encodeURIComponent(idArg(id))}`));
  if (!version) throw new Error("Modrinth가 버전 정보를 알려 주지 않았습니다.");
  return version;
}

/**
 * The project's versions for these loaders and this game version, newest first.
 * @param {string} projectId @param {string[]} loaders @param {string} gameVersion @returns {Promise<Version[]>}
 */
async function projectVersions(projectId, loaders, gameVersion) {
  const params = new URLSearchParams({ loaders: JSON.stringify(loaders), game_versions: JSON.stringify([gameVersion]) });
  const answer = await getJson(`${MODRINTH_API}/project/${encodeURIComponent(idArg(projectId))}/version?${params}`);
  return (Array.isArray(answer) ? answer : []).map(versionOf).filter((v) => v !== null);
}

module.exports = { idArg, primaryFile, searchProjects, getProject, getVersion, projectVersions };
