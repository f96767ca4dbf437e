// Owns the network and address page: opening the port, the address to share, and the server's DNS name.

import { el, inputEl, buttonEl, h, addressList } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { confirmBox, showError, showInfo } from "./banners.js";
import { selected } from "./store.js";
import { run } from "./refresh.js";
import { definePage } from "./navigation.js";
import { withParticle } from "../shared/particle.js";
import { renderMethods } from "./port-result.js";

// Opening takes several seconds; the refreshes meanwhile must not offer the buttons again.
let opening = false;

/** @param {boolean} first */
async function loadNetwork(first) {
  const s = selected();
  if (!s) return;
  try {
    renderNetwork(await bridge.call("network", { id: s.id }), first);
  } catch (err) {
    if (first) showError(messageOf(err));
  }
}

// Where the address service gives out tokens, as the main process names it.
let siteUrl = "";
// Whether the shown server holds a firewall rule, so that unticking the option removes it.
let firewallRuleMade = false;

/** @param {any} net @param {boolean} first */
function renderNetwork(net, first) {
  const s = selected();
  firewallRuleMade = net.firewallRule;
  if (first) {
    inputEl("net-firewall").checked = net.firewallOptIn;
    inputEl("domain-label").value = net.domain.label;
  }
  const zone = net.domain.zone;
  el("domain-hint").textContent = `숫자 주소 대신 ${net.domain.fullName || `ourworld.${zone}`}처럼 기억하기 쉬운 주소를 친구에게 알려줄 수 있습니다. 무료 주소 서비스 ${withParticle(zone, "을/를")} 씁니다.`;
  buttonEl("domain-site").textContent = new URL(net.domain.site).host;
  siteUrl = net.domain.site;
  const share = el("share-address");
  share.textContent = net.shareAddress;
  share.hidden = !net.shareAddress;
  buttonEl("share-copy").hidden = !net.shareAddress;
  const hint = net.shareAddress
    ? "친구는 마인크래프트의 '멀티플레이 → 서버 추가'에 이 주소를 넣으면 됩니다."
    : s && s.status === "stopped"
      ? "아직 밖에서 들어올 수 있는 주소가 없습니다. 서버를 시작한 뒤 '포트 열기'를 누르세요."
      : net.open && net.addressNote
        ? "이 연결로는 밖에서 들어올 수 없어 알려줄 주소가 없습니다. 아래 안내를 확인하세요."
        : "아직 밖에서 들어올 수 있는 주소가 없습니다. '포트 열기'를 누르세요.";
  const nameShared = net.domain.fullName && net.shareAddress.startsWith(net.domain.fullName);
  el("share-hint").textContent =
    net.domain.fullName && !nameShared && (net.open || net.ipv6Open)
      ? `${hint} 기억하기 쉬운 주소(${net.domain.fullName})는 '주소 확인'에서 지금 열린 주소를 가리키는 것이 확인되면 알려 드립니다.`
      : hint;
  const working = opening || (!!s && s.busy === "포트 열기");
  el("net-working").hidden = !working;
  buttonEl("net-open").disabled = working || !s || s.status === "stopped";
  // Closing also stops the port from opening again at the next start.
  buttonEl("net-close").disabled = working || (!net.open && net.methods.length === 0 && !net.reopensAtStart);
  el("net-result").hidden = net.methods.length === 0 && !net.open;
  el("net-note").hidden = !net.addressNote;
  el("net-note").textContent = net.addressNote;
  renderMethods(net);
  const check = net.domain.check;
  const result = el("domain-result");
  result.hidden = !check && !net.domain.error;
  /** @param {boolean} ok */
  const mark = (ok) => h("span", { class: ok ? "ok" : "fail", text: ok ? " ✓ 맞음" : " ✗ 다름" });
  /** @param {string[]} list */
  const found = (list) => (list.length ? addressList(list) : ["없음"]);
  result.replaceChildren(
    ...(check
      ? [
          h("dt", { text: "주소" }), h("dd", {}, ...addressList([net.domain.fullName])),
          h("dt", { text: "IPv4 주소" }), h("dd", {}, ...found(check.a), mark(check.matches.a)),
          h("dt", { text: "IPv6 주소" }), h("dd", {}, ...found(check.aaaa), mark(check.matches.aaaa)),
          h("dt", { text: "포트 안내" }), h("dd", {}, ...found(check.srv.map((/** @type {any} */ r) => `${r.target}:${r.port}`)), mark(check.matches.srv)),
        ]
      : [h("dt", { text: "확인 오류" }), h("dd", { text: net.domain.error })]),
  );
  buttonEl("domain-update").textContent = net.domain.hasToken ? "주소 다시 갱신" : "주소 갱신";
}

definePage("network", {
  needsServer: true,
  enter: () => loadNetwork(true),
  poll: () => loadNetwork(false),
  render: (s) => {
    if (s) el("net-port").textContent = String(s.port);
  },
});

el("net-open").addEventListener("click", async () => {
  const s = selected();
  if (!s) return;
  const firewall = inputEl("net-firewall").checked;
  const ok = await confirmBox(
    "포트 열기",
    `포트 ${s.port}번을 열면 인터넷의 누구나 이 포트로 서버에 접속을 시도할 수 있습니다.\n정품 인증과 화이트리스트를 켜 두기를 권합니다.${firewall ? "\nWindows 방화벽 허용 규칙을 만들 때 관리자 승인 창이 뜹니다." : ""}\n\n포트를 열까요?`,
    "포트 열기",
  );
  if (!ok) return;
  opening = true;
  buttonEl("net-close").disabled = true;
  el("net-working").hidden = false;
  let net;
  try {
    net = await run(buttonEl("net-open"), () => bridge.call("openPort", { id: s.id, approved: true, firewall }));
  } finally {
    opening = false;
  }
  if (net) {
    renderNetwork(net, false);
    // Green only when players can really come in.
    if (net.open && !net.addressNote) showInfo("포트를 열었습니다. 위의 주소를 친구에게 알려 주세요.");
    else if (net.open) showError("공유기에서 포트는 열렸지만, 이 인터넷 연결로는 밖에서 들어올 수 없습니다. 아래 안내를 확인하세요.");
    else showError("포트를 자동으로 열지 못했습니다. 아래 안내대로 공유기 설정에서 직접 열 수 있습니다.");
  } else {
    loadNetwork(false);
  }
});
el("net-close").addEventListener("click", async () => {
  const s = selected();
  if (!s) return;
  const net = await run(buttonEl("net-close"), () => bridge.call("closePort", { id: s.id }));
  if (net) {
    renderNetwork(net, false);
    showInfo("열었던 포트를 닫았습니다. 서버를 다시 시작해도 포트를 열지 않습니다.");
  }
});
inputEl("net-firewall").addEventListener("change", async () => {
  const s = selected();
  const box = inputEl("net-firewall");
  if (!s || box.checked || !firewallRuleMade) return;
  const net = await run(null, () => bridge.call("removeFirewallRule", { id: s.id }));
  if (net) {
    renderNetwork(net, false);
    showInfo("Windows 방화벽의 허용 규칙을 지웠습니다.");
  } else {
    box.checked = true;
  }
});
el("share-copy").addEventListener("click", async () => {
  try {
    await navigator.clipboard.writeText(el("share-address").textContent || "");
    showInfo("주소를 복사했습니다. 친구에게 보내 주세요.");
  } catch {
    showError("복사하지 못했습니다. 주소를 직접 골라 복사하세요.");
  }
});
el("domain-form").addEventListener("submit", async (e) => {
  e.preventDefault();
  const s = selected();
  if (!s) return;
  const net = await run(buttonEl("domain-save"), () => bridge.call("setDomain", { id: s.id, label: inputEl("domain-label").value }));
  if (net) {
    renderNetwork(net, true);
    showInfo(net.domain.label ? `기억하기 쉬운 주소를 정했습니다: ${net.domain.fullName}` : "기억하기 쉬운 주소를 지웠습니다.");
  }
});
el("token-form").addEventListener("submit", async (e) => {
  e.preventDefault();
  const s = selected();
  if (!s) return;
  const token = inputEl("domain-token").value;
  const net = await run(buttonEl("domain-update"), () => bridge.call("updateDomain", { id: s.id, token }));
  inputEl("domain-token").value = "";
  if (net) {
    renderNetwork(net, false);
    showInfo(`주소 서비스에 지금 주소를 알렸습니다. 반영까지 몇 분 걸릴 수 있습니다.${net.domain.updateNote ? ` ${net.domain.updateNote}` : ""}`);
  }
});
el("domain-site").addEventListener("click", () => run(null, () => bridge.call("openExternal", { url: siteUrl })));
el("domain-check").addEventListener("click", async () => {
  const s = selected();
  if (!s) return;
  const net = await run(buttonEl("domain-check"), () => bridge.call("checkDomain", { id: s.id }));
  if (net) renderNetwork(net, false);
});
