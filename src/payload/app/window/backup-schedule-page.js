// Owns the automatic-backup card of the backups page: the schedule, the next time and the last result.

import { el, inputEl, buttonEl } from "./dom.js";
import { bridge } from "./bridge.js";
import { showInfo } from "./banners.js";
import { formatDate } from "./format.js";
import { selected } from "./store.js";
import { run } from "./refresh.js";

const MB_PER_GB = 1024;
// What a switch turned on starts from; off is stored as 0, which says nothing of a value.
const DEFAULT_HOURS = 6;
const DEFAULT_CAP_GB = 20;

/** A number field that only counts while its switch is on. @param {string} id */
function followSwitch(id) {
  inputEl(id).disabled = !inputEl(`${id}-on`).checked;
}

/** @param {any} plan what the main process says of the server's schedule */
export function renderSchedule(plan) {
  inputEl("schedule-every-on").checked = plan.everyHours > 0;
  inputEl("schedule-every").value = String(plan.everyHours || DEFAULT_HOURS);
  inputEl("schedule-keep").value = String(plan.keep);
  inputEl("schedule-days").value = String(plan.keepDays);
  inputEl("schedule-weeks").value = String(plan.keepWeeks);
  inputEl("schedule-cap-on").checked = plan.maxTotalMb > 0;
  inputEl("schedule-cap").value = String(Math.round(plan.maxTotalMb / MB_PER_GB) || DEFAULT_CAP_GB);
  inputEl("schedule-on-stop").checked = plan.onStop;
  followSwitch("schedule-every");
  followSwitch("schedule-cap");
  const lines = [];
  if (plan.nextAt) lines.push(`다음 자동 백업: ${formatDate(plan.nextAt)}`);
  else if (plan.everyHours > 0) lines.push(`서버가 켜져 있는 동안 ${plan.everyHours}시간마다 백업합니다.`);
  else lines.push(plan.onStop ? "서버를 끌 때만 자동으로 백업합니다." : "자동 백업이 꺼져 있습니다.");
  if (plan.last) lines.push(plan.last.ok ? `마지막 자동 백업: ${formatDate(plan.last.at)}` : `${formatDate(plan.last.at)} 자동 백업 실패: ${plan.last.message}`);
  if (plan.lastCheck) lines.push(plan.lastCheck.ok ? `최근 백업 검사(${formatDate(plan.lastCheck.at)}): 문제 없음` : `최근 백업 검사(${formatDate(plan.lastCheck.at)})에서 문제를 찾았습니다: ${plan.lastCheck.message}`);
  el("schedule-next").textContent = lines.join("\n");
}

for (const id of ["schedule-every", "schedule-cap"]) inputEl(`${id}-on`).addEventListener("change", () => followSwitch(id));

el("schedule-form").addEventListener("submit", async (e) => {
  e.preventDefault();
  const s = selected();
  if (!s) return;
  const plan = await run(buttonEl("schedule-save"), () =>
    bridge.call("setBackupSchedule", {
      id: s.id,
      everyHours: inputEl("schedule-every-on").checked ? Number(inputEl("schedule-every").value) : 0,
      keep: Number(inputEl("schedule-keep").value),
      keepDays: Number(inputEl("schedule-days").value),
      keepWeeks: Number(inputEl("schedule-weeks").value),
      maxTotalMb: inputEl("schedule-cap-on").checked ? Number(inputEl("schedule-cap").value) * MB_PER_GB : 0,
      onStop: inputEl("schedule-on-stop").checked,
    }),
  );
  if (plan) {
    renderSchedule(plan);
    showInfo("자동 백업 설정을 저장했습니다.");
  }
});
