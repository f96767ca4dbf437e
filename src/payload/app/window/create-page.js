// Owns the new-server page: name, software, version and memory, and the download's progress.

import { el, inputEl, selectEl, buttonEl } from "./dom.js";
import { bridge } from "./bridge.js";
import { showError, showInfo } from "./banners.js";
import { showProgress } from "./progress.js";
import { state } from "./store.js";
import { run } from "./refresh.js";
import { showPage } from "./navigation.js";
import { ensureVersions, ensureLoaderVersions } from "./versions.js";

const LOADERS = ["fabric", "neoforge", "forge"];

export function selectedSoftware() {
  const checked = /** @type {HTMLInputElement | null} */ (document.querySelector('input[name="software"]:checked'));
  return checked ? checked.value : "vanilla";
}

/** Versions for the chosen software, then, for a mod loader, its versions for the chosen game version. @param {boolean} [force] */
export async function showVersions(force = false) {
  const software = selectedSoftware();
  el("create-loader-field").hidden = !LOADERS.includes(software);
  await ensureVersions(software, "create-version", force);
  if (LOADERS.includes(software)) await showLoaderVersions(force);
}

/** @param {boolean} [force] */
async function showLoaderVersions(force = false) {
  const gameVersion = selectEl("create-version").value;
  if (LOADERS.includes(selectedSoftware()) && gameVersion) await ensureLoaderVersions(selectedSoftware(), gameVersion, "create-loader", force);
}

for (const r of document.querySelectorAll('input[name="software"]')) r.addEventListener("change", () => showVersions());
selectEl("create-version").addEventListener("change", () => showLoaderVersions());
el("create-reload").addEventListener("click", () => showVersions(true));
el("create-cancel").addEventListener("click", () => {
  const job = state.installs[0];
  if (job) run(buttonEl("create-cancel"), () => bridge.call("cancelCreate", { key: job.key }));
});

el("create-form").addEventListener("submit", async (e) => {
  e.preventDefault();
  const name = inputEl("create-name").value.trim();
  if (!name) {
    showError("서버 이름을 입력하세요.");
    inputEl("create-name").focus();
    return;
  }
  const gameVersion = selectEl("create-version").value;
  if (!gameVersion) {
    showError("게임 버전을 골라 주세요.");
    return;
  }
  const software = selectedSoftware();
  const loaderVersion = LOADERS.includes(software) ? selectEl("create-loader").value : undefined;
  if (loaderVersion === "") {
    showError("로더 버전을 골라 주세요.");
    return;
  }
  const result = await run(buttonEl("create-submit"), () =>
    bridge.call("createServer", { name, software, gameVersion, loaderVersion, memoryMb: Number(selectEl("create-memory").value) }),
  );
  if (result) {
    inputEl("create-name").value = "";
    showPage("servers");
    showInfo(`'${name}' 서버를 만들었습니다: ${result.folder}${result.note ? `\n${result.note}` : ""}\n시작하기 전에 '설정·버전'에서 게임 설정을 바꿀 수 있습니다.`);
  }
});

export function renderCreateProgress() {
  showProgress("create", state.installs[0]);
}
