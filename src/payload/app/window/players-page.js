// Owns the players and status page: who is online, the actions on a player, each asked first,
// and what the server uses, refreshed while the page shows.

import { el, inputEl, buttonEl, h, addressList } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { showError } from "./banners.js";
import { formatBytes, formatDuration } from "./format.js";
import { selected } from "./store.js";
import { run } from "./refresh.js";
import { loadHistory } from "./history-graphs.js";
import { definePage } from "./navigation.js";
import { loadLists, isOperator } from "./player-lists-view.js";
import { playerCommand, commandButton, afterPlayerChange } from "./player-actions.js";

/** @param {any} use */
function renderStatus(use) {
  /** @type {[string, string | (Node | string)[]][]} */
  const rows = [
    ["메모리 사용", use.running ? (use.memoryBytes === null ? "알 수 없음" : formatBytes(use.memoryBytes)) : "-"],
    ["최대 메모리", use.running ? `${formatBytes(use.limitMb * 1048576)} (시작할 때 정한 값)` : formatBytes(use.limitMb * 1048576)],
    ["켜진 시간", use.running && use.uptimeMs !== null ? formatDuration(use.uptimeMs) : "-"],
    ["같은 집 친구용 주소", use.lan.length ? addressList(use.lan, " / ") : "이 PC의 집 안 네트워크 주소를 찾지 못했습니다"],
  ];
  el("status-kv").replaceChildren(...rows.flatMap(([k, v]) => [h("dt", { text: k }), typeof v === "string" ? h("dd", { text: v }) : h("dd", {}, ...v)]));
  const pct = use.running && use.memoryBytes !== null ? Math.min(100, Math.round((use.memoryBytes / (use.limitMb * 1048576)) * 100)) : 0;
  el("status-memory-bar").style.width = `${pct}%`;
}

/** @param {any} players */
function renderPlayers(players) {
  el("players-empty").textContent = players.running ? "지금 접속한 사람이 없습니다." : "서버가 꺼져 있습니다. 서버를 시작하면 접속한 사람이 여기에 나옵니다.";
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

async function loadPlayers() {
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

definePage("players", { needsServer: true, enter: loadPlayers, poll: loadPlayers });
afterPlayerChange(loadPlayers);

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
