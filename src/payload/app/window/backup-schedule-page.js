// Owns the automatic-backup card of the backups page: the schedule, the next time and the last result.

import { el, inputEl, buttonEl } from "./dom.js";
import { bridge } from "./bridge.js";
import { showInfo } from "./banners.js";
import { formatDate } from "./format.js";
import { selected } from "./store.js";
import { run } from "./refresh.js";

const MB_PER_GB = 1024;

/** @param {any} plan what the main process says of the server's schedule */
export function renderSchedule(plan) {
  inputEl("schedule-every").value = String(plan.everyHours);
  inputEl("schedule-keep").value = String(plan.keep);
  inputEl("schedule-cap").value = String(Math.round(plan.maxTotalMb / MB_PER_GB));
  inputEl("schedule-on-stop").checked = plan.onStop;
  const lines = [];
  if (plan.nextAt) lines.push(`다음 자동 백업: ${formatDate(plan.nextAt)}`);
  else if (plan.everyHours > 0) lines.push(`서버가 켜져 있는 동안 ${plan.everyHours}시간마다 백업합니다.`);
  else lines.push(plan.onStop ? "서버를 끌 때만 자동으로 백업합니다." : "자동 백업이 꺼져 있습니다.");
  if (plan.last) lines.push(plan.last.ok ? `마지막 자동 백업: ${formatDate(plan.last.at)}` : `${formatDate(plan.last.at)} 자동 백업 실패: ${plan.last.message}`);
  el("schedule-next").textContent = lines.join("\n");
}

el("schedule-form").addEventListener("submit", async (e) => {
  e.preventDefault();
  const s = selected();
  if (!s) return;
  const plan = await run(buttonEl("schedule-save"), () =>
    bridge.call("setBackupSchedule", {
      id: s.id,
      everyHours: Number(inputEl("schedule-every").value),
      keep: Number(inputEl("schedule-keep").value),
      maxTotalMb: Number(inputEl("schedule-cap").value) * MB_PER_GB,
      onStop: inputEl("schedule-on-stop").checked,
    }),
  );
  if (plan) {
    renderSchedule(plan);
    showInfo("자동 백업 설정을 저장했습니다.");
  }
});
