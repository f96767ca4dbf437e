// Owns the server list page: a card per server with its state and the usual buttons.

import { el, inputEl, h, addressList } from "./dom.js";
import { bridge } from "./bridge.js";
import { confirmBox, showInfo } from "./banners.js";
import { formatBytes, formatDate } from "./format.js";
import { state, statusOf } from "./store.js";
import { run } from "./refresh.js";
import { definePage, showPage } from "./navigation.js";
import { chooseServer } from "./header.js";
import { startServer, stopServer } from "./server-control.js";
import { alertFor, alertAction, countdownText } from "./server-alert.js";
import { loadNotices } from "./notices-card.js";

let serversShown = "";
function renderServers() {
  el("servers-empty").hidden = state.servers.length > 0;
  el("servers-tools").hidden = state.servers.length === 0;
  inputEl("start-at-sign-in").checked = state.startAtSignIn;
  inputEl("sleep-when-empty").checked = state.sleepWhenEmpty;
  inputEl("remote-console-consent").checked = state.remoteConsoleConsent;
  // Rebuilt only on change, so a refresh never swaps a button out from under a click.
  const shown = JSON.stringify([state.servers, state.selectedId, state.javaFetches]);
  if (shown === serversShown) return;
  serversShown = shown;
  const list = el("server-list");
  list.replaceChildren(
    ...state.servers.map((/** @type {any} */ s) => {
      const st = statusOf(s);
      const isSel = s.id === state.selectedId;
      const running = s.status !== "stopped";
      const alert = alertFor(s);
      /** @param {Event} e */
      const onAlert = (e) => alertAction(s, /** @type {HTMLButtonElement} */ (e.currentTarget));
      return h(
        "div",
        { class: `card server-card${isSel ? " selected" : ""}` },
        h("div", { class: "top" }, h("strong", { text: s.name, title: s.name }), h("span", { class: `badge ${st.cls}`, text: st.text })),
        h("div", { class: "meta", text: `${s.softwareName} ${s.gameVersion} · 메모리 ${formatBytes(s.memoryMb * 1048576)} · 포트 ${s.port}` }),
        h("div", { class: "meta", text: s.folder }),
        !s.folderExists && h("div", { class: "warnbox", text: "서버 폴더가 없습니다. 폴더를 옮겼다면 원래 자리로 돌려 놓으세요." }),
        s.hungSince !== null && s.status !== "stopped" && h("div", { class: "warnbox", text: `${formatDate(new Date(s.hungSince).toISOString())}부터 서버가 대답하지 않습니다(응답 없음).` }),
        alert &&
          h(
            "div",
            { class: `warnbox ${alert.cls}` },
            h("span", { text: alert.restartAt ? countdownText(alert.restartAt) : alert.text, "data-restart-at": alert.restartAt }),
            alert.action && h("div", { class: "row" }, h("button", { type: "button", class: "small", text: alert.action, onclick: onAlert })),
          ),
        s.portError && h("div", { class: "warnbox", text: s.portError }),
        s.shareAddress && h("div", { class: "meta" }, "친구용 주소: ", ...addressList([s.shareAddress])),
        s.status === "sleeping" && h("div", { class: "meta", text: "아무도 없어 잠들었습니다. 친구가 접속하려고 하면 저절로 켜집니다." }),
        // The firewall rule made for the server names its Java; the app answers for it while it sleeps.
        s.status === "sleeping" && s.portOpen && h("div", { class: "meta", text: "밖에서 깨우려면 Windows 방화벽이 Wrenbarrow도 허용해야 합니다." }),
        s.wokeBy && h("div", { class: "meta", text: `${s.wokeBy.name}(${s.wokeBy.address}) 님이 접속하려고 해서 깨어났습니다.` }),
        h(
          "div",
          { class: "row" },
          s.status === "sleeping" && h("button", { type: "button", class: "primary", text: "시작", disabled: !!s.busy, onclick: (/** @type {Event} */ e) => startServer(s, /** @type {HTMLButtonElement} */ (e.currentTarget)) }),
          s.restartAt
            ? h("button", { type: "button", text: "재시작 취소", onclick: onAlert })
            : running
            ? h("button", { type: "button", text: "중지", disabled: s.status === "stopping" || s.backingUp, onclick: (/** @type {Event} */ e) => stopServer(s, /** @type {HTMLButtonElement} */ (e.currentTarget)) })
            : h("button", { type: "button", class: "primary", text: "시작", disabled: !!s.busy, onclick: (/** @type {Event} */ e) => startServer(s, /** @type {HTMLButtonElement} */ (e.currentTarget)) }),
          h("button", {
            type: "button",
            text: "콘솔",
            onclick: async () => {
              if (await chooseServer(s.id)) showPage("console");
            },
          }),
          !isSel && h("button", { type: "button", text: "고르기", onclick: () => chooseServer(s.id) }),
          h("span", { class: "grow" }),
          h("button", {
            type: "button",
            class: "danger",
            text: "목록에서 빼기",
            disabled: running,
            onclick: async (/** @type {Event} */ e) => {
              const button = /** @type {HTMLButtonElement} */ (e.currentTarget);
              const ok = await confirmBox("목록에서 빼기", `'${s.name}' 서버를 목록에서 뺍니다.\n서버 폴더와 월드는 지우지 않고 그대로 둡니다:\n${s.folder}${s.firewallRule ? "\n\n이 서버의 Windows 방화벽 허용 규칙도 지우므로 관리자 승인 창이 뜹니다." : ""}`, "목록에서 빼기", true);
              if (!ok) return;
              let r = await run(button, () => bridge.call("removeServer", { id: s.id }));
              if (r && !r.removed) {
                const leave = await confirmBox(
                  "방화벽 규칙",
                  `Windows 방화벽의 허용 규칙을 지우지 못했습니다: ${r.firewallError}\n규칙이 이미 지워졌다면 그대로 목록에서 빼도 됩니다. 남아 있다면 Windows 방화벽 설정에서 '${r.ruleName}' 규칙을 직접 지우세요.\n\n규칙은 두고 목록에서 뺄까요?`,
                  "목록에서 빼기",
                  true,
                );
                r = leave ? await run(button, () => bridge.call("removeServer", { id: s.id, keepFirewallRule: true })) : null;
              }
              if (r && r.removed) showInfo(`목록에서 뺐습니다. 서버 폴더는 그대로 있습니다: ${r.folder}`);
            },
          }),
        ),
      );
    }),
  );
}

definePage("servers", { render: renderServers, enter: loadNotices });
el("empty-create").addEventListener("click", () => showPage("create"));

/** @param {HTMLButtonElement} button */
async function importServer(button) {
  const r = await run(button, () => bridge.call("importServer"));
  if (!r) return;
  const picked = r.selected ? "" : "\n실행 중인 서버를 계속 보여 드립니다. 가져온 서버는 목록에서 고르세요.";
  showInfo(`'${r.name}' 서버를 목록에 넣었습니다: ${r.folder}${r.note ? `\n${r.note}` : ""}${picked}`);
}
for (const id of ["import-server", "empty-import"]) el(id).addEventListener("click", () => importServer(/** @type {HTMLButtonElement} */ (el(id))));

/**
 * A checkbox of the app's own settings: each change goes to `action`, and the user is told what it means.
 * @param {string} id @param {string} action @param {string} saidOn @param {string} saidOff
 */
function settingCheckbox(id, action, saidOn, saidOff) {
  inputEl(id).addEventListener("change", () => {
    const on = inputEl(id).checked;
    run(null, async () => {
      await bridge.call(action, { on });
      showInfo(on ? saidOn : saidOff);
    });
  });
}

settingCheckbox("start-at-sign-in", "setStartAtSignIn", "Windows에 로그인하면 Wrenbarrow가 알림 영역에서 켜집니다.", "Windows에 로그인해도 Wrenbarrow를 켜지 않습니다.");
settingCheckbox("sleep-when-empty", "setSleepWhenEmpty", "아무도 접속해 있지 않으면 PC가 절전 모드로 들어갈 수 있습니다.", "서버가 실행 중인 동안 PC가 절전 모드로 들어가지 않습니다.");
settingCheckbox(
  "remote-console-consent",
  "setRemoteConsoleConsent",
  "원격 콘솔이 꺼진 서버는 다음 시작부터 켭니다.",
  "원격 콘솔이 꺼진 서버는 그대로 둡니다. 직접 켠 원격 콘솔은 계속 씁니다.",
);
