// Owns how the outcome of opening a port reads: each way tried in plain words, and, when none
// worked, the steps for opening it by hand in the router's own settings, with this network's values.

import { el, h, addressList } from "./dom.js";

const METHOD_NAMES = /** @type {Record<string, string>} */ ({
  "PCP / NAT-PMP": "공유기에 자동으로 열기 (PCP·NAT-PMP)",
  "UPnP-IGD": "공유기에 자동으로 열기 (UPnP)",
  "Windows UPnP 도우미": "Windows를 거쳐 공유기에 열기 (UPnP)",
  "IPv6 직접 연결": "IPv6로 바로 들어오기",
  "Windows 방화벽": "Windows 방화벽 허용",
  "기본 경로": "공유기 찾기",
});

// What the system's error codes mean for someone at home.
const CODE_TEXTS = /** @type {Record<string, string>} */ ({
  ETIMEDOUT: "공유기가 제때 답하지 않았습니다",
  ECONNREFUSED: "공유기가 요청을 받지 않았습니다",
  ECONNRESET: "공유기가 연결을 끊었습니다",
  EHOSTUNREACH: "공유기에 닿지 않습니다",
  ENETUNREACH: "네트워크에 닿지 않습니다",
  EADDRINUSE: "이 PC의 다른 프로그램이 같은 통로를 쓰고 있습니다",
  EACCES: "Windows가 요청을 막았습니다",
  ENOTFOUND: "주소를 찾지 못했습니다",
  EAI_AGAIN: "주소를 찾지 못했습니다",
});

/**
 * A system error code and what trails it ("send EHOSTUNREACH 192.0.2.1:5351") become their meaning.
 * @param {string} message
 */
export function plainReason(message) {
  return message.replace(/(?:\b(?:connect|send|bind|read|write|getaddrinfo|recv|listen) )?\b(E[A-Z_]{3,})\b(?: [\w.:%[\]-]+)?/g, (whole, code) => CODE_TEXTS[code] || "네트워크 오류가 났습니다");
}

/**
 * Whether the players come in over IPv4: then a closed IPv6 route is no failure of theirs.
 * @param {any} net
 */
function reliesOnIpv4(net) {
  return net.open && net.method !== "IPv6 직접 연결" && !net.addressNote;
}

/** @param {any} net */
export function renderMethods(net) {
  const ipv4 = reliesOnIpv4(net);
  const rows = net.methods.map((/** @type {any} */ m) => {
    const unused = !m.ok && (m.skipped || (ipv4 && m.name === "IPv6 직접 연결"));
    const [cls, text] = m.ok ? ["ok", "됨"] : unused ? ["skip", m.skipped ? "해당 없음" : "쓰지 않음"] : ["fail", "안 됨"];
    return h("tr", {}, h("td", { text: METHOD_NAMES[m.name] || m.name }), h("td", { class: cls, text }), h("td", { class: "meta", text: plainReason(m.message) }));
  });
  if (net.externalAddress) rows.unshift(h("tr", {}, h("td", { text: "인터넷 쪽 주소" }), h("td", { colSpan: 2 }, ...addressList([net.externalAddress]))));
  el("net-methods").replaceChildren(...rows);
  renderManual(net);
}

/** @param {any} net */
function renderManual(net) {
  const box = el("net-manual");
  // Opened, or only shut out by the provider (CGNAT), where the router's settings cannot help.
  box.hidden = net.open || net.methods.length === 0 || /CGNAT/.test(net.addressNote || "");
  if (box.hidden) return;
  const port = String(el("net-port").textContent);
  const router = net.gateway ? `http://${net.gateway}` : "공유기 뒷면 스티커에 적힌 관리 주소";
  /** @type {[string, string, boolean][]} label, value, whether it is a value to type in */
  const rows = [
    ["외부 포트", port, true],
    ["내부 IP 주소", net.localAddress || "이 PC의 주소 (명령 프롬프트에서 ipconfig를 실행하면 나오는 'IPv4 주소')", !!net.localAddress],
    ["내부 포트", port, true],
    ["프로토콜", "TCP", true],
  ];
  const shared = port === "25565" ? "공인 IP 주소" : `공인 IP 주소에 포트 번호를 붙인 주소(공인 IP 주소:${port})`;
  box.replaceChildren(
    h("b", { text: "자동으로 열지 못했습니다. 공유기 설정에서 직접 열 수 있습니다." }),
    h("br"),
    `1. 웹 브라우저에서 공유기 관리 페이지(${router})에 들어가 관리자 암호로 로그인합니다.\n2. '포트 포워딩' (공유기에 따라 '가상 서버', 'NAT 설정') 메뉴에서 아래 값으로 규칙을 하나 추가하고 저장합니다.`,
    h("dl", { class: "kv" }, ...rows.flatMap(([k, v, typed]) => [h("dt", { text: k }), h("dd", { class: typed ? "typed" : undefined, text: v })])),
    `3. 친구에게는 이 집의 ${shared}를 알려 주세요. 공인 IP 주소는 인터넷에서 '내 IP 확인'을 검색하면 나옵니다.`,
  );
}
