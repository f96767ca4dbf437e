// Owns the players and status page: who is online with the usual commands, each asked first,
// and what the server uses, refreshed while the page shows.

import { el, inputEl, buttonEl, h, addressList } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { confirmBox, showError, showInfo } from "./banners.js";
import { formatBytes, formatDuration } from "./format.js";
import { selected } from "./store.js";
import { run } from "./refresh.js";
import { definePage } from "./navigation.js";

/** What each command does, in the words of its confirmation. */
const COMMANDS = /** @type {Record<string, { label: string, short?: string, title: string, text: (name: string) => string, done: (name: string) => string, danger?: boolean }>} */ ({
  op: { label: "관리자로 지정", short: "OP 주기", title: "관리자로 지정", text: (n) => `'${n}' 님에게 서버 관리자 권한(OP)을 줍니다. 관리자는 게임 안에서 모든 명령어를 쓸 수 있습니다.`, done: (n) => `'${n}' 님을 관리자로 지정했습니다.` },
  deop: { label: "관리자 해제", short: "OP 해제", title: "관리자 해제", text: (n) => `'${n}' 님의 서버 관리자 권한(OP)을 거둡니다.`, done: (n) => `'${n}' 님의 관리자 권한을 거뒀습니다.` },
  kick: { label: "내보내기", title: "내보내기", text: (n) => `'${n}' 님을 서버에서 내보냅니다. 다시 들어올 수는 있습니다.`, done: (n) => `'${n}' 님을 내보냈습니다.`, danger: true },
  ban: { label: "차단", title: "차단", text: (n) => `'${n}' 님을 차단합니다. 차단을 풀기 전까지 이 서버에 들어올 수 없습니다.`, done: (n) => `'${n}' 님을 차단했습니다.`, danger: true },
  whitelistAdd: { label: "화이트리스트에 추가", title: "화이트리스트에 추가", text: (n) => `'${n}' 님을 화이트리스트에 넣습니다. 화이트리스트를 켠 서버에는 목록에 있는 사람만 들어올 수 있습니다.`, done: (n) => `'${n}' 님을 화이트리스트에 넣었습니다.` },
  whitelistRemove: { label: "화이트리스트에서 빼기", title: "화이트리스트에서 빼기", text: (n) => `'${n}' 님을 화이트리스트에서 뺍니다.`, done: (n) => `'${n}' 님을 화이트리스트에서 뺐습니다.`, danger: true },
});

/** @param {string} command @param {string} name @param {HTMLButtonElement} button */
async function playerCommand(command, name, button) {
  const s = selected();
  const c = COMMANDS[command];
  if (!s || !c) return;
  if (!(await confirmBox(c.title, c.text(name), c.label, c.danger))) return;
  if (await run(button, () => bridge.call("playerCommand", { id: s.id, command, player: name }))) {
    showInfo(c.done(name));
    loadPlayers();
  }
}

/** @param {string} command @param {string} name */
function commandButton(command, name) {
  const c = COMMANDS[command];
  return h("button", { type: "button", class: c.danger ? "small danger" : "small", text: c.short || c.label, title: c.label, onclick: (/** @type {Event} */ e) => playerCommand(command, name, /** @type {HTMLButtonElement} */ (e.currentTarget)) });
}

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
  const shown = players.names.join("\n");
  const list = el("players-list");
  // Rebuilt only on change, so a refresh never swaps a button out from under a click.
  if (list.dataset.shown === shown) return;
  list.dataset.shown = shown;
  list.replaceChildren(
    ...players.names.map((/** @type {string} */ name) =>
      h("tr", {}, h("td", { text: name }), h("td", { class: "num" }, h("div", { class: "row end" }, ...["op", "deop", "kick", "ban"].map((c) => commandButton(c, name))))),
    ),
  );
}

async function loadPlayers() {
  const s = selected();
  if (!s) return;
  try {
    const [players, use] = await Promise.all([bridge.call("players", { id: s.id }), bridge.call("resources", { id: s.id })]);
    if (selected()?.id !== s.id) return;
    renderPlayers(players);
    renderStatus(use);
  } catch (err) {
    showError(messageOf(err));
  }
}

definePage("players", { needsServer: true, enter: loadPlayers, poll: loadPlayers });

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
