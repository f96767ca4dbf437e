// Owns the players and status page: who is online, the actions on a player, each asked first,
// and what the server uses, refreshed while the page shows.

import { el, inputEl, buttonEl, h } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { confirmBox, showError, showInfo } from "./banners.js";
import { formatBytes, formatDuration } from "./format.js";
import { selected } from "./store.js";
import { run } from "./refresh.js";
import { loadHistory } from "./history-graphs.js";
import { loadLists, isOperator } from "./player-lists-view.js";

/** What each action does, in the words of its confirmation; its label is its one name everywhere. */
const COMMANDS = /** @type {Record<string, { label: string, text: (name: string) => string, done: (name: string) => string, danger?: boolean }>} */ ({
  op: { label: "관리자로 지정", text: (n) => `'${n}' 님에게 서버 관리자 권한(OP)을 줍니다. 관리자는 게임 안에서 모든 명령어를 쓸 수 있습니다.`, done: (n) => `'${n}' 님을 관리자로 지정했습니다.` },
  deop: { label: "관리자 해제", text: (n) => `'${n}' 님의 서버 관리자 권한(OP)을 거둡니다.`, done: (n) => `'${n}' 님의 관리자 권한을 거뒀습니다.` },
  kick: { label: "내보내기", text: (n) => `'${n}' 님을 서버에서 내보냅니다. 다시 들어올 수는 있습니다.`, done: (n) => `'${n}' 님을 내보냈습니다.`, danger: true },
  ban: { label: "차단", text: (n) => `'${n}' 님을 차단합니다. '차단 풀기'를 하기 전까지 이 서버에 들어올 수 없습니다.`, done: (n) => `'${n}' 님을 차단했습니다.`, danger: true },
  pardon: { label: "차단 풀기", text: (n) => `'${n}' 님의 차단을 풉니다. 다시 이 서버에 들어올 수 있습니다.`, done: (n) => `'${n}' 님의 차단을 풀었습니다.` },
  whitelistAdd: { label: "화이트리스트에 추가", text: (n) => `'${n}' 님을 화이트리스트에 넣습니다. 화이트리스트를 켠 서버에는 목록에 있는 사람만 들어올 수 있습니다.`, done: (n) => `'${n}' 님을 화이트리스트에 넣었습니다.` },
  whitelistRemove: { label: "화이트리스트에서 빼기", text: (n) => `'${n}' 님을 화이트리스트에서 뺍니다.`, done: (n) => `'${n}' 님을 화이트리스트에서 뺐습니다.`, danger: true },
});

/** @param {string} command @param {string} name @param {HTMLButtonElement} button */
export async function playerCommand(command, name, button) {
  const s = selected();
  const c = COMMANDS[command];
  if (!s || !c) return;
  if (!(await confirmBox(c.label, c.text(name), c.label, c.danger))) return;
  const sent = await run(button, () =>
    command === "kick" ? bridge.call("kick", { id: s.id, player: name }) : bridge.call("changeList", { id: s.id, action: command, player: name }),
  );
  if (sent) {
    showInfo(c.done(name));
    loadPlayers();
    // A running game writes its list file a moment after the command.
    if (s.status !== "stopped") setTimeout(loadPlayers, 700);
  }
}

/** @param {string} command @param {string} name */
export function commandButton(command, name) {
  const c = COMMANDS[command];
  return h("button", { type: "button", class: c.danger ? "small danger" : "small", text: c.label, onclick: (/** @type {Event} */ e) => playerCommand(command, name, /** @type {HTMLButtonElement} */ (e.currentTarget)) });
}

/** @param {any} use */
function renderStatus(use) {
  const rows = [
    ["메모리 사용", use.running ? (use.memoryBytes === null ? "알 수 없음" : formatBytes(use.memoryBytes)) : "-"],
    ["최대 메모리", use.running ? `${formatBytes(use.limitMb * 1048576)} (시작할 때 정한 값)` : formatBytes(use.limitMb * 1048576)],
    ["켜진 시간", use.running && use.uptimeMs !== null ? formatDuration(use.uptimeMs) : "-"],
    ["같은 집 친구용 주소", use.lan.length ? use.lan.join(" / ") : "이 PC의 집 안 네트워크 주소를 찾지 못했습니다"],
  ];
  el("status-kv").replaceChildren(...rows.flatMap(([k, v]) => [h("dt", { text: k }), h("dd", { text: v })]));
  const pct = use.running && use.memoryBytes !== null ? Math.min(100, Math.round((use.memoryBytes / (use.limitMb * 1048576)) * 100)) : 0;
  el("status-memory-bar").style.width = `${pct}%`;
}

/** @param {any} players */
function renderPlayers(players) {
  el("players-empty").textContent = players.running ? "지금 접속한 사람이 없습니다." : "서버가 멈춰 있습니다. 서버를 시작하면 접속한 사람이 여기에 나옵니다.";
  el("players-empty").hidden = players.names.length > 0;
  buttonEl("players-check").disabled = !players.running;
  el("players-count").textContent = players.running ? `${players.names.length}명 접속 중` : "";
  const shown = players.names.map((/** @type {string} */ n) => `${n}:${isOperator(n)}`).join("\n");
  const list = el("players-list");
  // Rebuilt only on change, so a refresh never swaps a button out from under a click.
  if (list.dataset.shown === shown) return;
  list.dataset.shown = shown;
  list.replaceChildren(
    ...players.names.map((/** @type {string} */ name) =>
      h("tr", {}, h("td", { text: name }), h("td", { class: "num" }, h("div", { class: "row end" }, ...[isOperator(name) ? "deop" : "op", "kick", "ban"].map((c) => commandButton(c, name))))),
    ),
  );
}

export async function loadPlayers() {
  const s = selected();
  if (!s) return;
  try {
    const [players, use] = await Promise.all([bridge.call("players", { id: s.id }), bridge.call("resources", { id: s.id }), loadLists(s)]);
    if (selected()?.id !== s.id) return;
    renderPlayers(players);
    renderStatus(use);
    await loadHistory(s.id);
  } catch (err) {
    showError(messageOf(err));
  }
}

el("players-check").addEventListener("click", async () => {
  const s = selected();
  if (!s) return;
  if (await run(buttonEl("players-check"), () => bridge.call("checkPlayers", { id: s.id }))) {
    // The answer comes back through the console a moment later.
    setTimeout(loadPlayers, 500);
  }
});

for (const button of document.querySelectorAll("#player-form button[data-command]")) {
  button.addEventListener("click", () => {
    const name = inputEl("player-name").value.trim();
    if (!name) {
      showError("플레이어 닉네임을 입력하세요.");
      inputEl("player-name").focus();
      return;
    }
    playerCommand(/** @type {string} */ (/** @type {HTMLElement} */ (button).dataset.command), name, /** @type {HTMLButtonElement} */ (button));
  });
}
