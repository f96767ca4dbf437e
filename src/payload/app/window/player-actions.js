// Owns the actions on a player, each asked first under its one name, for the players page and its lists.

import { h } from "./dom.js";
import { bridge } from "./bridge.js";
import { confirmBox, showInfo } from "./banners.js";
import { selected } from "./store.js";
import { run } from "./refresh.js";

// The players page shows the outcome; it says how to reload, so this module needs no page.
let reload = () => {};

/** @param {() => void} load */
export function afterPlayerChange(load) {
  reload = load;
}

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
    reload();
    // A running game writes its list file a moment after the command.
    if (s.status !== "stopped") setTimeout(reload, 700);
  }
}

/** @param {string} command @param {string} name */
export function commandButton(command, name) {
  const c = COMMANDS[command];
  return h("button", { type: "button", class: c.danger ? "small danger" : "small", text: c.label, onclick: (/** @type {Event} */ e) => playerCommand(command, name, /** @type {HTMLButtonElement} */ (e.currentTarget)) });
}
