// Owns the new-server page: name, software, version and memory, a server made from a modpack, and the download's progress.

import { el, inputEl, selectEl, buttonEl } from "./dom.js";
import { bridge } from "./bridge.js";
import { showError, showInfo } from "./banners.js";
import { showProgress } from "./progress.js";
import { state } from "./store.js";
import { run } from "./refresh.js";
import { definePage, showPage } from "./navigation.js";
import { ensureVersions, ensureLoaderVersions } from "./versions.js";

const LOADERS = ["fabric", "neoforge", "forge"];

function selectedSoftware() {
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
    const picked = result.selected ? "" : "\n실행 중인 서버를 계속 보여 드립니다. 새 서버는 목록에서 고르세요.";
    showInfo(`'${name}' 서버를 만들었습니다: ${result.folder}${result.note ? `\n${result.note}` : ""}\n시작하기 전에 '설정·버전'에서 게임 설정을 바꿀 수 있습니다.${picked}`);
  }
});

el("create-modpack").addEventListener("click", async () => {
  const result = await run(buttonEl("create-modpack"), () => bridge.call("importModpack"));
  if (!result) return;
  showPage("servers");
  const picked = result.selected ? "" : "\n실행 중인 서버를 계속 보여 드립니다. 새 서버는 목록에서 고르세요.";
  showInfo(`모드팩으로 '${result.name}' 서버를 만들었습니다: ${result.folder}${result.note ? `\n${result.note}` : ""}\n시작하기 전에 '설정·버전'에서 메모리를 모드팩에 맞게 늘리세요.${picked}`);
});

function renderCreateProgress() {
  const job = state.installs[0];
  showProgress("create", job);
  // The Java the new server needs comes beside its jar.
  showProgress("create-java", job && state.javaFetches.find((/** @type {any} */ j) => j.major === job.javaMajor));
  el("create-where").textContent = state.newServersSynced
    ? `문서 폴더는 OneDrive 같은 동기화 프로그램이 클라우드에 올리는 곳(${state.newServersSynced})이라, 새 서버는 동기화되지 않는 ${state.newServersFolder} 안에 새 폴더로 만듭니다. 고른 서버 프로그램은 공식 사이트에서 받아 손상되지 않았는지 확인합니다.`
    : `${state.newServersFolder} 안에 새 폴더를 만들고, 고른 서버 프로그램을 공식 사이트에서 받아 손상되지 않았는지 확인합니다.`;
}

definePage("create", {
  render: renderCreateProgress,
  enter: () => showVersions(),
});
