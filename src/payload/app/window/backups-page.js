// Owns the backups page: the list of backups, taking one, restoring and deleting.

import { el, buttonEl, h } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { confirmBox, showError, showInfo } from "./banners.js";
import { formatBytes, formatDate } from "./format.js";
import { selected } from "./store.js";
import { run } from "./refresh.js";
import { renderSchedule } from "./backup-schedule-page.js";

export async function loadBackups() {
  const s = selected();
  if (!s) return;
  let list;
  let plan;
  try {
    [list, plan] = await Promise.all([bridge.call("backups", { id: s.id }), bridge.call("backupSchedule", { id: s.id })]);
  } catch (err) {
    showError(messageOf(err));
    return;
  }
  renderSchedule(plan);
  el("backups-empty").hidden = list.length > 0;
  el("backups-list").replaceChildren(
    ...list.map((/** @type {any} */ b) =>
      h(
        "tr",
        {},
        h("td", { text: formatDate(b.createdAt) }),
        h("td", { text: kindOf(b, plan) + (b.leftOut.length ? ` · 빠진 파일: ${b.leftOut.join(", ")}` : "") }),
        h("td", { class: "num", text: formatBytes(b.bytes) }),
        h(
          "td",
          { class: "num" },
          h(
            "div",
            { class: "row" },
            h("button", {
              type: "button",
              text: "되살리기",
              title: s.status !== "stopped" ? "서버를 멈춘 뒤 되살릴 수 있습니다" : undefined,
              disabled: selected()?.status !== "stopped",
              onclick: (/** @type {Event} */ e) => restore(b, /** @type {HTMLButtonElement} */ (e.currentTarget)),
            }),
            h("button", {
              type: "button",
              text: plan.pinned.includes(b.name) ? "고정 풀기" : "고정",
              title: "고정한 백업은 자동 정리로 지우지 않습니다",
              onclick: (/** @type {Event} */ e) => pin(b, !plan.pinned.includes(b.name), /** @type {HTMLButtonElement} */ (e.currentTarget)),
            }),
            h("button", { type: "button", class: "danger", text: "삭제", onclick: (/** @type {Event} */ e) => removeBackup(b, /** @type {HTMLButtonElement} */ (e.currentTarget)) }),
          ),
        ),
      ),
    ),
  );
}

/** @param {any} b @param {any} plan */
function kindOf(b, plan) {
  const kind = b.beforeRestore ? "되살리기 전 상태" : plan.automatic.includes(b.name) ? "자동 백업" : "직접 만든 백업";
  return plan.pinned.includes(b.name) ? `${kind} · 고정` : kind;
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
    "백업으로 되살리기",
    `${formatDate(b.createdAt)}의 ${b.beforeRestore ? "되살리기 전 상태" : "백업"}으로 '${s.name}' 서버를 되살립니다.\n지금 서버 폴더는 지우지 않고 '되살리기 전 상태'로 따로 보관합니다.`,
    "되살리기",
  );
  if (!ok) return;
  const r = await run(button, () => bridge.call("restore", { id: s.id, name: b.name }));
  if (r) {
    // The state before stays beside the server's folder when it could not join the backups.
    const version = r.version ? ` 서버 버전도 백업 때의 ${r.version}(으)로 되돌렸습니다.` : "";
    showInfo((r.aside ? "되살렸습니다. 되살리기 전 상태는 백업 목록에 남아 있습니다." : r.kept ? `되살렸습니다. 되살리기 전 상태는 여기에 있습니다: ${r.kept}` : "되살렸습니다.") + version);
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

el("backup-now").addEventListener("click", async () => {
  const s = selected();
  if (!s) return;
  const r = await run(buttonEl("backup-now"), () => bridge.call("backup", { id: s.id }));
  if (r) {
    // A plugin's file held with a lock of its own is left out; the worlds are whole.
    showInfo(r.leftOut.length ? `백업을 만들었습니다. 월드는 모두 들어 있고, 다른 프로그램(플러그인 등)이 쓰고 있던 파일은 빠졌습니다: ${r.leftOut.join(", ")}` : "백업을 만들었습니다.");
    loadBackups();
  }
});
el("backup-open").addEventListener("click", () => {
  const s = selected();
  if (s) run(buttonEl("backup-open"), () => bridge.call("openBackups", { id: s.id }));
});
