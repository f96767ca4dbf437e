"use strict";

// Owns changing what a server's mods or plugins folder holds. Every install, update and removal
// goes through changeMods: one change at a time, with the server claimed meanwhile and a way to cancel.

const fs = require("node:fs");
const path = require("node:path");
const { isRunning, appendLog } = require("../servers/runtimes");
const { WORK, workOn, runWork } = require("../servers/server-work");
const { withParticle } = require("../../shared/particle");
const { idArg } = require("./modrinth");
const { fitOf, sourceFor } = require("./server-fit");
const { planInstall } = require("./mod-plan");
const { saveModSet } = require("./mod-undo");
const { placeModFiles, removeArrivingLeftovers } = require("./mod-files");
const { modsFolderOf, readRecord, writeRecord, installedMods } = require("./installed-mods");

/** @typedef {import("../servers/settings").Server} Server */
/** @typedef {import("./installed-mods").ModRecord} ModRecord */
/** @typedef {import("./mod-plan").PlannedMod} PlannedMod */

/** The change under way on each server, by id, so that the window can cancel it. @type {Map<string, AbortController>} */
const changing = new Map();

/**
 * Runs one change of the server's mods or plugins folder, described in words for the console.
 * Nothing else may run on the server meanwhile, and quitting waits for it. The change calls
 * `keepSet` once it knows it will write, so a refused change leaves no set to put back.
 * @template T @param {Server} s @param {string} description
 * @param {(folder: string, signal: AbortSignal, keepSet: () => Promise<string>) => Promise<T>} change @returns {Promise<T>}
 */
async function changeMods(s, description, change) {
  const work = workOn(s);
  if (work) throw new Error(`지금은 ${work} 중입니다. 끝난 뒤 다시 시도하세요.`);
  const folder = modsFolderOf(s);
  const controller = new AbortController();
  changing.set(s.id, controller);
  try {
    return await runWork(s, WORK.modChange, async () => {
      removeArrivingLeftovers(folder);
      const result = await change(folder, controller.signal, () => saveModSet(s, description));
      appendLog(s, `[Wrenbarrow] ${description}`);
      return result;
    });
  } finally {
    changing.delete(s.id);
  }
}

/** @param {Server} s */
function cancelModChange(s) {
  const controller = changing.get(s.id);
  if (!controller) return false;
  controller.abort(new Error("취소했습니다. 폴더는 바꾸기 전 그대로입니다."));
  return true;
}

/** Files of a running server's folder are held open on Windows, and its loader has read them already. @param {Server} s @param {string} what */
function refuseWhileRunning(s, what) {
  if (isRunning(s)) throw new Error(`서버가 실행 중일 때는 ${what} 수 없습니다. 먼저 서버를 중지하세요.`);
}

/** The record without mods whose files were deleted or replaced by hand since. @param {Server} s @param {string} folder @returns {ModRecord} */
const presentRecord = (s, folder) => ({ ...readRecord(folder), mods: installedMods(s).ours });

/** @param {ModRecord} record */
const installedOf = (record) => record.mods.map((m) => ({ projectId: m.projectId, title: m.title, incompatible: m.incompatible }));

/** @param {ModRecord} record @param {{ mod: PlannedMod, file: string, size: number }[]} placed @param {import("./mod-plan").ModProject[]} playersNeed */
function recordPlaced(record, placed, playersNeed) {
  for (const { mod, file, size } of placed) {
    const deps = mod.version.dependencies ?? [];
    const ofType = (/** @type {string} */ type) => deps.filter((d) => d.dependency_type === type && d.project_id).map((d) => /** @type {string} */ (d.project_id));
    record.mods = record.mods.filter((m) => m.projectId !== mod.project.id);
    record.mods.push({
      projectId: mod.project.id,
      slug: mod.project.slug ?? mod.project.id,
      title: mod.project.title,
      versionId: mod.version.id,
      versionNumber: mod.version.version_number,
      file,
      size,
      clientSide: mod.project.client_side ?? "",
      incompatible: ofType("incompatible"),
      requires: ofType("required"),
    });
  }
  const neededBy = placed[0]?.mod.project.id ?? "";
  for (const p of playersNeed) {
    const known = record.playersNeed.find((m) => m.projectId === p.id);
    if (known) known.neededBy = [...new Set([...known.neededBy, neededBy])];
    else record.playersNeed.push({ projectId: p.id, slug: p.slug ?? p.id, title: p.title, neededBy: [neededBy] });
  }
}

/**
 * Installs the newest version of the project that fits the server, with what it requires. A
 * running server takes it at its next start.
 * @param {Server} s @param {unknown} projectId
 */
async function installMod(s, projectId) {
  const fit = fitOf(s);
  const source = sourceFor(fit);
  const project = await source.project(idArg(projectId));
  return changeMods(s, `${fit.kind} ${withParticle(`'${project.title}'`, "을/를")} 설치했습니다.`, async (folder, signal, keepSet) => {
    const record = presentRecord(s, folder);
    const chosen = await source.newestFitting(project.id);
    if (!chosen) throw new Error(`Modrinth에 게임 버전 ${fit.gameVersion}용 '${project.title}' 파일이 없습니다.`);
    const plan = await planInstall(chosen, installedOf(record), source);
    await keepSet();
    const placed = await placeModFiles(folder, plan.install, { signal });
    recordPlaced(record, placed, plan.playersNeed);
    writeRecord(folder, record);
    return {
      installed: placed.map((p) => p.mod.project.title),
      playersNeed: plan.playersNeed.map((p) => p.title),
      optional: plan.optional,
      atNextStart: isRunning(s),
    };
  });
}

/** Replaces an installed mod by its newest version for the server, bringing what the new one requires. @param {Server} s @param {unknown} projectId */
async function updateMod(s, projectId) {
  const fit = fitOf(s);
  refuseWhileRunning(s, `${withParticle(fit.kind, "을/를")} 업데이트할`);
  const id = idArg(projectId);
  const old = readRecord(modsFolderOf(s)).mods.find((m) => m.projectId === id);
  if (!old) throw new Error("Modrinth에서 설치한 것만 업데이트할 수 있습니다.");
  const source = sourceFor(fit);
  return changeMods(s, `${fit.kind} ${withParticle(`'${old.title}'`, "을/를")} 업데이트했습니다.`, async (folder, signal, keepSet) => {
    const record = presentRecord(s, folder);
    const newest = await source.newestFitting(id);
    if (!newest || newest.id === old.versionId) throw new Error(`'${old.title}'에는 이 서버에 맞는 새 버전이 없습니다.`);
    const plan = await planInstall(newest, installedOf({ ...record, mods: record.mods.filter((m) => m.projectId !== id) }), source);
    await keepSet();
    const placed = await placeModFiles(folder, plan.install, { signal, replacing: old.file });
    const kept = placed.find((p) => p.mod.project.id === id);
    if (kept && kept.file !== old.file) fs.rmSync(path.join(folder, old.file), { force: true });
    recordPlaced(record, placed, plan.playersNeed);
    writeRecord(folder, record);
    return { updated: old.title, versionNumber: newest.version_number, installed: placed.map((p) => p.mod.project.title).filter((t) => t !== old.title) };
  });
}

/**
 * Removes one jar file from the folder, ours or put there by hand. A mod that another installed
 * mod requires stays, with the reason.
 * @param {Server} s @param {unknown} file
 */
async function removeMod(s, file) {
  const fit = fitOf(s);
  refuseWhileRunning(s, `${withParticle(fit.kind, "을/를")} 지울`);
  const listed = installedMods(s);
  const mod = listed.ours.find((m) => m.file === file);
  if (!mod && !listed.byHand.includes(/** @type {string} */ (file))) throw new Error("폴더에 그 파일이 없습니다. 목록을 새로 고친 뒤 다시 시도하세요.");
  const name = mod ? mod.title : /** @type {string} */ (file);
  return changeMods(s, `${fit.kind} ${withParticle(`'${name}'`, "을/를")} 지웠습니다.`, async (folder, _signal, keepSet) => {
    const record = readRecord(folder);
    if (mod) {
      const needing = record.mods.find((m) => m.projectId !== mod.projectId && m.requires.includes(mod.projectId));
      if (needing) throw new Error(`${withParticle(`'${needing.title}'`, "이/가")} ${withParticle(`'${mod.title}'`, "을/를")} 필요로 해서 지우지 않았습니다. '${needing.title}'부터 지우세요.`);
    }
    await keepSet();
    fs.rmSync(path.join(folder, /** @type {string} */ (file)), { force: true });
    if (mod) {
      record.mods = record.mods.filter((m) => m.projectId !== mod.projectId);
      for (const p of record.playersNeed) p.neededBy = p.neededBy.filter((by) => by !== mod.projectId);
      record.playersNeed = record.playersNeed.filter((p) => p.neededBy.length > 0);
      writeRecord(folder, record);
    }
    return { removed: name };
  });
}

module.exports = { changeMods, cancelModChange, installMod, updateMod, removeMod };
