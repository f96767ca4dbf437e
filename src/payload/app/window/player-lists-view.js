// Owns the players page's view of the game's own lists: the whitelist with its switch, the
// operators and the bans, each name with the action that takes it off its list.

import { el, inputEl, h } from "./dom.js";
import { bridge } from "./bridge.js";
import { confirmBox, showInfo } from "./banners.js";
import { selected } from "./store.js";
import { run } from "./refresh.js";
import { commandButton } from "./player-actions.js";

/** @type {{ ops: string[], whitelist: string[], bans: string[], whitelistOn: boolean } | null} */
let lists = null;

/** @param {string} name */
export function isOperator(name) {
  return !!lists && lists.ops.some((n) => n.toLowerCase() === name.toLowerCase());
}

/** Turning the whitelist on with nobody on it locks everyone out but the operators: asked first. */
export function confirmEmptyWhitelist() {
  return confirmBox(
    "화이트리스트 켜기",
    "화이트리스트에 아무도 없습니다. 지금 켜면 관리자(OP)가 아닌 사람은 아무도 들어올 수 없습니다.\n먼저 '플레이어·상태'에서 친구들을 화이트리스트에 넣기를 권합니다.",
    "그래도 켜기",
    true,
  );
}

/** @param {string} list @param {string[]} names @param {string} remove @param {string} empty */
function renderList(list, names, remove, empty) {
  el(`${list}-count`).textContent = `${names.length}명`;
  const body = el(`${list}-list`);
  const shown = names.join("\n");
  // Rebuilt only on change, so a refresh never swaps a button out from under a click.
  if (body.dataset.shown === shown && body.childElementCount) return;
  body.dataset.shown = shown;
  body.replaceChildren(
    ...(names.length
      ? names.map((name) => h("tr", {}, h("td", { text: name }), h("td", { class: "num" }, commandButton(remove, name))))
      : [h("tr", {}, h("td", { class: "hint", text: empty }))]),
  );
}

/** Reads the lists from the game's files; a list that cannot be read says why in its place. @param {any} s */
export async function loadLists(s) {
  let read;
  try {
    read = await bridge.call("playerLists", { id: s.id });
  } catch (err) {
    el("whitelist-list").replaceChildren(h("tr", {}, h("td", { class: "hint", text: /** @type {Error} */ (err).message })));
    return;
  }
  if (selected()?.id !== s.id) return;
  lists = read;
  inputEl("whitelist-on").checked = read.whitelistOn;
  renderList("whitelist", read.whitelist, "whitelistRemove", "아직 아무도 없습니다.");
  renderList("ops", read.ops, "deop", "관리자가 없습니다.");
  renderList("bans", read.bans, "pardon", "차단한 사람이 없습니다.");
}

inputEl("whitelist-on").addEventListener("change", async () => {
  const s = selected();
  const box = inputEl("whitelist-on");
  const on = box.checked;
  if (!s) return;
  if (on && lists && lists.whitelist.length === 0 && !(await confirmEmptyWhitelist())) {
    box.checked = false;
    return;
  }
  const done = await run(null, () => bridge.call("setWhitelist", { id: s.id, on }));
  if (done) showInfo(on ? "화이트리스트를 켰습니다. 목록에 있는 사람과 관리자만 들어올 수 있습니다." : "화이트리스트를 껐습니다. 누구나 들어올 수 있습니다.");
  else box.checked = !on;
});
