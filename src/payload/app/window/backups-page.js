// Owns the backups page: the list of backups, taking one with a note, restoring, checking and deleting, and their progress.

import { el, buttonEl, inputEl, h } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { confirmBox, showError, showInfo } from "./banners.js";
import { formatBytes, formatDate } from "./format.js";
import { showProgress } from "./progress.js";
import { selected } from "./store.js";
import { run } from "./refresh.js";
import { definePage } from "./navigation.js";
import { renderSchedule } from "./backup-schedule-page.js";

async function loadBackups() {
  const s = selected();
  if (!s) return;
  let list;
  let plan;
  let fates;
  let mirror;
  try {
    [list, plan, fates, mirror] = await Promise.all(["backups", "backupSchedule", "backupFates", "backupMirror"].map((action) => bridge.call(action, { id: s.id })));
  } catch (err) {
    showError(messageOf(err));
    return;
  }
  renderSchedule(plan);
  renderMirror(mirror);
  el("backups-empty").hidden = list.length > 0;
  el("backups-count").textContent = list.length ? `${list.length}개` : "";
  const when = timesTellingApart(list);
  el("backups-list").replaceChildren(
    ...list.map((/** @type {any} */ b) =>
      h(
        "tr",
        {},
        h("td", {}, when.get(b), b.note ? h("div", { class: "hint", text: b.note }) : null),
        h("td", { text: kindOf(b, plan, fates[b.name]) + (b.leftOut.length ? ` · 빠진 파일: ${b.leftOut.join(", ")}` : "") }),
        h("td", { class: "num", text: formatBytes(b.bytes), title: sizeNote(b) }, b.addedBytes !== null && b.addedBytes < (b.bytes ?? 0) ? h("div", { class: "hint", text: `+${formatBytes(b.addedBytes)}` }) : null),
        h(
          "td",
          { class: "num" },
          h(
            "div",
            { class: "row" },
            h("button", {
              type: "button",
              text: "복원",
              title: s.status !== "stopped" ? "서버를 끈 뒤 복원할 수 있습니다" : undefined,
              disabled: selected()?.status !== "stopped",
              onclick: (/** @type {Event} */ e) => restore(b, /** @type {HTMLButtonElement} */ (e.currentTarget)),
            }),
            h("button", { type: "button", text: "내보내기", title: "이 백업의 월드를 zip 파일로 내보냅니다", onclick: (/** @type {Event} */ e) => exportWorld(b, /** @type {HTMLButtonElement} */ (e.currentTarget)) }),
            h("button", { type: "button", text: "검사", title: "백업한 파일이 그대로인지 하나하나 읽어 확인합니다", onclick: (/** @type {Event} */ e) => check(b, /** @type {HTMLButtonElement} */ (e.currentTarget)) }),
            // Only automatic backups are ever cleared away; pinning any other would change nothing.
            plan.automatic.includes(b.name) &&
              h("button", {
                type: "button",
                text: plan.pinned.includes(b.name) ? "고정 풀기" : "고정",
                title: "고정한 자동 백업은 자동 정리로 지우지 않습니다",
                onclick: (/** @type {Event} */ e) => pin(b, !plan.pinned.includes(b.name), /** @type {HTMLButtonElement} */ (e.currentTarget)),
              }),
            h("button", { type: "button", class: "danger", text: "삭제", onclick: (/** @type {Event} */ e) => removeBackup(b, /** @type {HTMLButtonElement} */ (e.currentTarget)) }),
          ),
        ),
      ),
    ),
  );
}

/**
 * Each backup's time as the list shows it: to the second where two fall in the same minute.
 * @param {any[]} list @returns {Map<any, string>}
 */
function timesTellingApart(list) {
  const minutes = new Map();
  for (const b of list) minutes.set(formatDate(b.createdAt), (minutes.get(formatDate(b.createdAt)) ?? 0) + 1);
  return new Map(list.map((b) => [b, formatDate(b.createdAt, minutes.get(formatDate(b.createdAt)) > 1)]));
}

/** @param {any} mirror the server's second place and how its last mirroring went */
function renderMirror(mirror) {
  if (document.activeElement !== inputEl("mirror-folder")) inputEl("mirror-folder").value = mirror.folder;
  const last = mirror.last;
  el("mirror-status").textContent = !mirror.folder
    ? "정하면 백업할 때마다 그 폴더에도 백업을 남깁니다. 이 PC의 디스크가 고장 나도 백업이 남습니다."
    : last
      ? `${formatDate(last.at)}: ${last.message}`
      : "다음 백업부터 이 위치에도 백업을 남깁니다. 드라이브가 빠져 있으면 알리고 다음 백업 때 다시 시도합니다.";
  el("mirror-status").classList.toggle("bad", !!last && !last.ok);
}

/** @param {any} b */
function sizeNote(b) {
  if (b.addedBytes === null || b.bytes === null) return undefined;
  return `전체 ${formatBytes(b.bytes)} 중 이 백업이 디스크에 더한 것은 ${formatBytes(b.addedBytes)}입니다. 바뀌지 않은 파일은 이전 백업과 함께 씁니다.`;
}

/** The copy under way for the selected server, what waits for it to stop, and a warning while it lies in a synced folder. @param {any} s */
function renderBackupState(s) {
  buttonEl("world-import").disabled = s.status !== "stopped" || !!s.busy;
  buttonEl("world-export").disabled = s.status !== "stopped" || !!s.busy;
  el("backup-synced").hidden = !s.syncedBy;
  if (s.syncedBy) {
    el("backup-synced-text").textContent = `이 서버나 백업이 OneDrive 같은 동기화 프로그램의 폴더(${s.syncedBy}) 안에 있습니다. 동기화 프로그램이 파일을 잡고 있으면 게임이 저장하지 못하거나 충돌 사본이 생기고, 백업이 클라우드 용량을 채웁니다. 서버를 끈 뒤 옮기면 복사하고 확인한 다음에야 바꾸며, 원래 폴더는 지우지 않습니다.`;
    buttonEl("backup-move").disabled = s.status !== "stopped" || !!s.busy;
  }
  const p = s.progress;
  showProgress("backup", p ? { stage: `${p.work} 중 · 파일 ${p.files.toLocaleString("ko-KR")}/${p.totalFiles.toLocaleString("ko-KR")}개`, received: p.bytes, total: p.totalBytes } : undefined);
}

/** Exports the world of backup `b`, or of the stopped server with none. @param {any} b @param {HTMLButtonElement} button */
async function exportWorld(b, button) {
  const s = selected();
  if (!s) return;
  const r = await run(button, () => bridge.call("exportWorld", { id: s.id, name: b ? b.name : "" }));
  if (r) showInfo(`월드를 내보냈습니다: ${r.file}`);
}

/** @param {any} b @param {HTMLButtonElement} button */
async function check(b, button) {
  const s = selected();
  if (!s) return;
  const r = await run(button, () => bridge.call("verifyBackup", { id: s.id, name: b.name }));
  if (!r) return;
  if (r.problems.length) showError(`${formatDate(b.createdAt)} 백업에 문제가 있습니다.\n${r.problems.map((/** @type {any} */ p) => p.problem).join("\n")}`);
  else showInfo(r.verified ? `${formatDate(b.createdAt)} 백업의 파일 ${r.files.toLocaleString("ko-KR")}개가 모두 백업할 때 그대로입니다.` : `${formatDate(b.createdAt)} 백업은 이전 버전이 만들어 파일 목록이 없습니다. 월드 파일만 살폈고 문제는 없습니다.`);
}

/** What the next clean-up does with an automatic backup, by the rule's word for it. */
const FATE_TEXT = { newest: "최근 것이라 남김", daily: "하루 하나로 남김", weekly: "한 주 하나로 남김", pinned: "고정", cap: "용량 한도로 지울 차례", expired: "다음 정리 때 지움" };

/** @param {any} b @param {any} plan @param {keyof typeof FATE_TEXT | undefined} fate */
function kindOf(b, plan, fate) {
  if (b.beforeRestore) return "복원 전 상태";
  if (!plan.automatic.includes(b.name)) return "직접 만든 백업";
  return `자동 백업 · ${FATE_TEXT[fate ?? (plan.pinned.includes(b.name) ? "pinned" : "newest")]}`;
}

/** @param {any} b @param {boolean} pinned @param {HTMLButtonElement} button */
async function pin(b, pinned, button) {
  const s = selected();
  if (!s) return;
  if (await run(button, () => bridge.call("pinBackup", { id: s.id, name: b.name, pinned }))) {
    showInfo(pinned ? "백업을 고정했습니다. 자동 정리로 지우지 않습니다." : "백업 고정을 풀었습니다.");
    loadBackups();
  }
}

/** @param {any} b @param {HTMLButtonElement} button */
async function restore(b, button) {
  const s = selected();
  if (!s) return;
  const ok = await confirmBox(
    "백업으로 복원",
    `${formatDate(b.createdAt)}의 ${b.beforeRestore ? "복원 전 상태로" : "백업으로"} '${s.name}' 서버를 복원합니다.\n지금 서버 폴더는 지우지 않고 '복원 전 상태'로 따로 보관합니다.`,
    "복원",
  );
  if (!ok) return;
  const r = await run(button, () => bridge.call("restore", { id: s.id, name: b.name }));
  if (r) {
    // The state before stays beside the server's folder when it could not join the backups.
    const version = r.version ? ` 서버 버전도 백업 때의 ${r.version}(으)로 되돌렸습니다.` : "";
    showInfo((r.aside ? "복원했습니다. 복원 전 상태는 백업 목록에 남아 있습니다." : r.kept ? `복원했습니다. 복원 전 상태는 여기에 있습니다: ${r.kept}` : "복원했습니다.") + version);
    loadBackups();
  }
}

/** @param {any} b @param {HTMLButtonElement} button */
async function removeBackup(b, button) {
  const s = selected();
  if (!s) return;
  const ok = await confirmBox("백업 삭제", `${formatDate(b.createdAt)}의 백업을 지웁니다. 지운 백업은 되돌릴 수 없습니다.`, "삭제", true);
  if (!ok) return;
  if (await run(button, () => bridge.call("deleteBackup", { id: s.id, name: b.name }))) loadBackups();
}

definePage("backups", {
  needsServer: true,
  enter: loadBackups,
  render: (s) => {
    if (!s) return;
    renderBackupState(s);
    el("backups-where").textContent = `백업은 ${s.backupsFolder} 폴더에 서버별로 보관합니다. 서버가 켜져 있어도 월드 저장을 잠깐 끄고 백업한 뒤 다시 켜고, 바뀌지 않은 파일은 이전 백업과 함께 써서 공간을 아낍니다.`;
  },
});

el("backup-now").addEventListener("click", async () => {
  const s = selected();
  if (!s) return;
  const r = await run(buttonEl("backup-now"), () => bridge.call("backup", { id: s.id, note: inputEl("backup-note").value }));
  if (r) {
    inputEl("backup-note").value = "";
    // A plugin's file held with a lock of its own is left out; the worlds are whole.
    showInfo(r.leftOut.length ? `백업을 만들었습니다. 월드는 모두 들어 있고, 다른 프로그램(플러그인 등)이 쓰고 있던 파일은 빠졌습니다: ${r.leftOut.join(", ")}` : "백업을 만들었습니다.");
    loadBackups();
  }
});
el("backup-move").addEventListener("click", async () => {
  const s = selected();
  if (!s) return;
  const ok = await confirmBox("동기화되지 않는 곳으로 옮기기", `'${s.name}' 서버 폴더를 복사하고 한 파일씩 다시 읽어 확인한 뒤 새 폴더로 바꿉니다. 백업도 같은 드라이브면 함께 옮깁니다.\n원래 폴더(${s.folder})는 지우지 않으니, 새 폴더에서 서버가 잘 열리는 것을 본 뒤 직접 지우세요.`, "옮기기");
  if (!ok) return;
  const r = await run(buttonEl("backup-move"), () => bridge.call("moveServerOutOfSync", { id: s.id }));
  if (r) showInfo(`서버를 옮겼습니다: ${r.folder}\n${r.backupsMoved ? `백업도 옮겼습니다: ${r.backupDir}` : `백업은 그대로 있습니다: ${r.backupDir}`}\n원래 폴더는 그대로 두었습니다: ${r.old}`);
});
el("mirror-save").addEventListener("click", async () => {
  const s = selected();
  if (!s) return;
  const mirror = await run(buttonEl("mirror-save"), () => bridge.call("setBackupMirror", { id: s.id, folder: inputEl("mirror-folder").value }));
  if (mirror) {
    renderMirror(mirror);
    showInfo(mirror.folder ? `두 번째 보관 위치를 정했습니다: ${mirror.folder}` : "두 번째 보관 위치를 쓰지 않습니다.");
  }
});
el("world-import").addEventListener("click", async () => {
  const s = selected();
  if (!s) return;
  const ok = await confirmBox("월드 가져오기", `고른 zip 파일의 월드로 '${s.name}' 서버의 월드를 바꿉니다.\n지금 서버 폴더는 '복원 전 상태' 백업으로 남기고, 월드로 열 수 없는 파일이면 아무것도 바꾸지 않습니다.`, "zip 고르기");
  if (!ok) return;
  const r = await run(buttonEl("world-import"), () => bridge.call("importWorld", { id: s.id }));
  if (r) {
    showInfo(r.aside ? "월드를 가져왔습니다. 가져오기 전 상태는 백업 목록에 남아 있습니다." : r.kept ? `월드를 가져왔습니다. 가져오기 전 상태는 여기에 있습니다: ${r.kept}` : "월드를 가져왔습니다.");
    loadBackups();
  }
});
el("world-export").addEventListener("click", () => exportWorld(null, buttonEl("world-export")));
el("backup-open").addEventListener("click", () => {
  const s = selected();
  if (s) run(buttonEl("backup-open"), () => bridge.call("openBackups", { id: s.id }));
});
