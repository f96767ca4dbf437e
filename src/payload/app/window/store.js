// Owns what the window knows: the last state fetched from the main process and the page on show.

/** @type {any} */
export let state = null;
export let page = "servers";

/** @param {any} next */
export function setState(next) {
  state = next;
}

/** @param {string} name */
export function setPage(name) {
  page = name;
}

export function selected() {
  if (!state) return null;
  return state.servers.find((/** @type {any} */ s) => s.id === state.selectedId) || null;
}

const STATUS = { stopped: "꺼짐", starting: "시작 중", running: "실행 중", stopping: "끄는 중", outside: "앱 밖에서 실행 중", sleeping: "잠자는 중" };

/** @param {any} s */
export function statusOf(s) {
  if (s.hungSince !== null && s.status !== "stopped") return { text: "응답 없음", cls: "error" };
  if (s.busy) return { text: `${s.busy} 중`, cls: "busy" };
  if (s.restartAt) return { text: "재시작 대기", cls: "busy" };
  if (s.status === "stopped" && s.lastError) return { text: "오류로 꺼짐", cls: "error" };
  return { text: STATUS[/** @type {keyof typeof STATUS} */ (s.status)] || s.status, cls: s.status };
}
