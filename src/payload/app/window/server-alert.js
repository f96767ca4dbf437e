// Owns what a server needs the user to know on each of its pages: a restart counting down after a
// crash, a start that failed after a change of mods with the one button that puts the mods back, its
// last start error, a crash it came back from, and a missing Java with the one button that fetches it.

import { el, buttonEl } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { showError, showInfo } from "./banners.js";
import { formatDate } from "./format.js";
import { showProgress } from "./progress.js";
import { state, selected } from "./store.js";
import { run, refreshNow } from "./refresh.js";
import { addToFrame, pageNeedsServer } from "./navigation.js";

/**
 * What to tell of a server, most pressing first; null when all is well.
 * @param {any} s
 * @returns {{ kind: "restart" | "fetching" | "undo" | "error" | "java" | "crashed", cls: string, text: string, action: string, dismiss: boolean, restartAt?: number } | null}
 */
export function alertFor(s) {
  const major = s.javaMissing;
  const javaAction = major ? `Java ${major} 받기` : "";
  // Its 재시작 취소 stands in the header and on the card, where 시작 would.
  if (s.restartAt) return { kind: "restart", cls: "notice", text: "", action: "", dismiss: false, restartAt: s.restartAt };
  if (major && state.javaFetches.some((/** @type {any} */ j) => j.major === major)) {
    return { kind: "fetching", cls: "info", text: `Java ${major} 런타임을 받고 있습니다. 다 받으면 서버를 시작할 수 있습니다.`, action: "받기 취소", dismiss: false };
  }
  if (s.status === "stopped" && s.undoOffer) return { kind: "undo", cls: "error", text: undoText(s.undoOffer), action: "이전 모드 구성으로 되돌리기", dismiss: true };
  if (s.status === "stopped" && s.lastError) return { kind: "error", cls: "error", text: s.lastError, action: javaAction, dismiss: true };
  if (major) return { kind: "java", cls: "notice", text: `이 서버를 켜려면 Java ${major} 런타임이 필요합니다. 받아서 설치하는 데 몇 분 걸립니다.`, action: javaAction, dismiss: false };
  if (s.crashedAt) {
    const when = formatDate(new Date(s.crashedAt).toISOString());
    const text = s.status === "stopped" ? `${when}에 서버가 예기치 않게 꺼졌습니다. 까닭은 콘솔 기록에서 볼 수 있습니다.` : `${when}에 서버가 예기치 않게 꺼져 자동으로 다시 시작했습니다. 까닭은 콘솔 기록에서 볼 수 있습니다.`;
    return { kind: "crashed", cls: "notice", text, action: "", dismiss: true };
  }
  return null;
}

/** @param {{ description: string, suspects: string[] }} offer */
function undoText(offer) {
  const blamed = offer.suspects.length ? ` 충돌 보고서가 가리키는 모드: ${offer.suspects.join(", ")}.` : "";
  return `모드를 바꾼 뒤 서버가 시작을 마치지 못하고 꺼졌습니다.${blamed} 바꾸기 전(${offer.description})의 모드 구성으로 되돌릴 수 있습니다.`;
}

/** @param {number} restartAt */
export function countdownText(restartAt) {
  const seconds = Math.max(0, Math.ceil((restartAt - Date.now()) / 1000));
  return `서버가 예기치 않게 꺼졌습니다. ${seconds}초 뒤 다시 시작합니다.`;
}

/** Runs the alert's button for a server. @param {any} s @param {HTMLButtonElement} button */
export async function alertAction(s, button) {
  const alert = alertFor(s);
  if (!alert) return;
  if (alert.kind === "restart") {
    if (await run(button, () => bridge.call("cancelRestart", { id: s.id }))) showInfo("자동 재시작을 취소했습니다. 서버는 꺼진 채로 있습니다.");
  } else if (alert.kind === "undo") {
    const r = await run(button, () => bridge.call("putBackModSet", { id: s.id }));
    if (r) showInfo(`모드 구성을 바꾸기 전(${r.description})으로 되돌렸습니다. 이제 서버를 다시 시작해 보세요.`);
  } else if (alert.kind === "fetching") {
    await run(button, () => bridge.call("cancelJavaFetch", { major: s.javaMissing }));
  } else if (s.javaMissing) {
    await fetchJava(s.javaMissing, button);
  }
}

/** @param {number} major @param {HTMLButtonElement} button */
async function fetchJava(major, button) {
  button.disabled = true;
  el("error").hidden = true;
  // The fetch takes minutes; its progress shows with the refreshes meanwhile.
  const done = bridge.call("fetchJava", { major });
  refreshNow();
  try {
    await done;
    showInfo(`Java ${major} 런타임을 설치했습니다. 이제 서버를 시작할 수 있습니다.`);
  } catch (err) {
    const text = messageOf(err);
    if (text.startsWith("Java 받기를 취소했습니다")) showInfo(text);
    else showError(text);
  } finally {
    button.disabled = false;
    refreshNow();
  }
}

/** Draws the alert above the pages of the chosen server; the list page shows it on each card instead. @param {boolean} shown */
function renderServerAlert(shown) {
  const s = selected();
  const alert = s && shown ? alertFor(s) : null;
  const box = el("server-alert");
  box.hidden = !alert;
  if (!s || !alert) return;
  box.className = `banner ${alert.cls}`;
  const text = el("server-alert-text");
  if (alert.restartAt) text.dataset.restartAt = String(alert.restartAt);
  else delete text.dataset.restartAt;
  text.textContent = alert.restartAt ? countdownText(alert.restartAt) : alert.text;
  const act = buttonEl("server-alert-act");
  act.hidden = !alert.action;
  act.textContent = alert.action;
  act.className = alert.kind === "java" || alert.kind === "undo" || (alert.kind === "error" && alert.action) ? "primary" : "";
  buttonEl("server-alert-close").hidden = !alert.dismiss;
  showProgress("server-alert", alert.kind === "fetching" ? state.javaFetches.find((/** @type {any} */ j) => j.major === s.javaMissing) : undefined);
}

addToFrame(() => renderServerAlert(pageNeedsServer()));

// The countdown moves every second between the refreshes.
window.setInterval(() => {
  for (const node of document.querySelectorAll("[data-restart-at]")) node.textContent = countdownText(Number(/** @type {HTMLElement} */ (node).dataset.restartAt));
}, 500);

el("server-alert-act").addEventListener("click", () => {
  const s = selected();
  if (s) alertAction(s, buttonEl("server-alert-act"));
});
el("server-alert-close").addEventListener("click", () => {
  const s = selected();
  if (s) run(buttonEl("server-alert-close"), () => bridge.call(alertFor(s)?.kind === "undo" ? "dismissUndoOffer" : "dismissNotice", { id: s.id }));
});
