// Owns the console page: the server's output as it comes, commands with their history, and the agreement card.

import { el, inputEl, buttonEl, h } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { showError } from "./banners.js";
import { state, selected } from "./store.js";
import { run } from "./refresh.js";

const CONSOLE_LINES = 2000;

const consoleEl = el("console-log");
/** @type {string[]} */
const history = [];
let historyAt = 0;
let consoleFor = "";
// Follows the output unless the user scrolled up to read; kept while the page is hidden.
let followOutput = true;

function scrollToEnd() {
  consoleEl.scrollTop = consoleEl.scrollHeight;
}

/** The console page shows again: it stands where the user left it, or at the newest line. */
export function showConsole() {
  if (followOutput) scrollToEnd();
  el("console-bottom").hidden = followOutput;
}

consoleEl.addEventListener("scroll", () => {
  // A hidden page has no height; its scroll position says nothing of the user.
  if (consoleEl.clientHeight === 0) return;
  followOutput = consoleEl.scrollTop + consoleEl.clientHeight >= consoleEl.scrollHeight - 24;
  el("console-bottom").hidden = followOutput;
});
el("console-bottom").addEventListener("click", () => {
  followOutput = true;
  scrollToEnd();
  el("console-bottom").hidden = true;
});

/** @param {string} text */
function lineClass(text) {
  if (text.startsWith("[Wrenbarrow]") || text.startsWith("> ")) return "own";
  if (/\b(ERROR|SEVERE|FATAL)\b|Exception/.test(text)) return "err";
  if (/\bWARN(ING)?\b/.test(text)) return "warn";
  return "";
}

/** @param {string[]} lines */
function appendConsole(lines) {
  consoleEl.querySelector(".placeholder")?.remove();
  for (const text of lines) consoleEl.append(h("span", { class: lineClass(text) || undefined, text: text + "\n" }));
  while (consoleEl.childElementCount > CONSOLE_LINES) consoleEl.firstElementChild?.remove();
  if (followOutput) scrollToEnd();
}

export async function loadConsole() {
  const s = selected();
  consoleEl.replaceChildren();
  consoleFor = s ? s.id : "";
  followOutput = true;
  el("console-bottom").hidden = true;
  if (!s) return;
  try {
    const lines = await bridge.call("consoleLog", { id: s.id });
    if (consoleFor !== s.id) return;
    consoleEl.replaceChildren();
    if (lines.length) appendConsole(lines);
    else consoleEl.append(h("span", { class: "placeholder", text: "서버를 시작하면 여기에 서버 기록이 나옵니다.\n" }));
  } catch (err) {
    showError(messageOf(err));
  }
}

bridge.onLog((text) => {
  if (consoleFor) appendConsole([String(text)]);
});

el("command-form").addEventListener("submit", async (e) => {
  e.preventDefault();
  const s = selected();
  const text = inputEl("command-text").value.trim();
  if (!s || !text) return;
  const ok = await run(buttonEl("command-send"), () => bridge.call("command", { id: s.id, text }));
  if (ok) {
    history.push(text);
    historyAt = history.length;
    inputEl("command-text").value = "";
  }
});
inputEl("command-text").addEventListener("keydown", (e) => {
  if (e.key !== "ArrowUp" && e.key !== "ArrowDown") return;
  e.preventDefault();
  historyAt = Math.max(0, Math.min(history.length, historyAt + (e.key === "ArrowUp" ? -1 : 1)));
  inputEl("command-text").value = history[historyAt] || "";
});
el("eula-read").addEventListener("click", () => run(null, () => bridge.call("openExternal", { url: state.eulaUrl })));
el("eula-accept").addEventListener("click", () => {
  const s = selected();
  if (s) run(buttonEl("eula-accept"), () => bridge.call("acceptEula", { id: s.id }));
});
