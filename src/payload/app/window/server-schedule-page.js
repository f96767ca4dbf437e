// Owns the settings page's card of scheduled restarts and console commands.

import { el, inputEl, selectEl, buttonEl, h } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { showError, showInfo } from "./banners.js";
import { formatDate } from "./format.js";
import { selected } from "./store.js";
import { run } from "./refresh.js";

const MAX_COMMANDS = 10;

/** @param {{ command: string, mode: string, at: string, everyMinutes: number }} c */
function commandRow(c) {
  const when = h("input", { type: "time", value: c.at, "aria-label": "명령 시각" });
  const every = h("input", { type: "number", min: 1, max: 1440, value: String(c.everyMinutes), "aria-label": "명령 간격(분)" });
  const mode = /** @type {HTMLSelectElement} */ (
    h("select", { "aria-label": "명령 반복" }, h("option", { value: "every", text: "분마다" }), h("option", { value: "daily", text: "매일 시각에" }))
  );
  mode.value = c.mode;
  const showMode = () => {
    when.hidden = mode.value !== "daily";
    every.hidden = mode.value !== "every";
  };
  mode.addEventListener("change", showMode);
  showMode();
  const row = h(
    "div",
    { class: "command-row" },
    h("input", { type: "text", maxlength: 200, value: c.command, placeholder: "save-all", spellcheck: "false", "aria-label": "예약 명령" }),
    mode,
    when,
    every,
    h("button", { type: "button", class: "small", text: "빼기", onclick: () => row.remove() }),
  );
  return row;
}

function showRestartFields() {
  const mode = selectEl("restart-mode").value;
  el("restart-at-field").hidden = mode !== "daily";
  el("restart-every-field").hidden = mode !== "every";
  el("restart-fields").hidden = mode === "off";
  el("restart-details").hidden = mode === "off";
}

/** @param {any} plan what the main process says of the server's schedule */
function renderPlan(plan) {
  const r = plan.restart;
  selectEl("restart-mode").value = r.mode;
  inputEl("restart-at").value = r.at;
  inputEl("restart-every").value = String(r.everyHours);
  inputEl("restart-skip").checked = r.skipWhenPlayers;
  r.warnings.forEach((/** @type {string} */ w, /** @type {number} */ i) => (inputEl(`restart-warning-${i}`).value = w));
  el("restart-next").textContent = plan.nextRestartAt
    ? `다음 예약 재시작: ${formatDate(plan.nextRestartAt)}`
    : r.mode === "off"
      ? "예약 재시작을 하지 않습니다."
      : "서버가 켜져 있을 때 다음 재시작 시각을 정합니다. 컴퓨터가 잠든 사이 지난 재시작은 깨어난 뒤 한 번만 합니다.";
  el("schedule-commands").replaceChildren(...plan.commands.map(commandRow));
  showRestartFields();
}

export async function loadServerSchedule() {
  const s = selected();
  if (!s) return;
  try {
    const plan = await bridge.call("serverSchedule", { id: s.id });
    if (selected()?.id === s.id) renderPlan(plan);
  } catch (err) {
    showError(messageOf(err));
  }
}

function planFromForm() {
  return {
    restart: {
      mode: selectEl("restart-mode").value,
      at: inputEl("restart-at").value,
      everyHours: Number(inputEl("restart-every").value),
      skipWhenPlayers: inputEl("restart-skip").checked,
      warnings: [0, 1, 2].map((i) => inputEl(`restart-warning-${i}`).value),
    },
    commands: [...el("schedule-commands").children].map((row) => {
      const [command, mode, at, every] = /** @type {HTMLInputElement[]} */ ([...row.querySelectorAll("input, select")]);
      return { command: command.value, mode: mode.value, at: at.value, everyMinutes: Number(every.value) };
    }),
  };
}

selectEl("restart-mode").addEventListener("change", showRestartFields);

el("schedule-command-add").addEventListener("click", () => {
  const list = el("schedule-commands");
  if (list.children.length >= MAX_COMMANDS) {
    showError(`예약 명령은 ${MAX_COMMANDS}개까지 둘 수 있습니다.`);
    return;
  }
  const row = commandRow({ command: "", mode: "every", at: "12:00", everyMinutes: 30 });
  list.append(row);
  /** @type {HTMLInputElement} */ (row.querySelector("input")).focus();
});

el("care-schedule-form").addEventListener("submit", async (e) => {
  e.preventDefault();
  const s = selected();
  if (!s) return;
  const plan = await run(buttonEl("care-schedule-save"), () => bridge.call("setServerSchedule", { id: s.id, ...planFromForm() }));
  if (plan) {
    renderPlan(plan);
    showInfo("예약 재시작·명령을 저장했습니다.");
  }
});
