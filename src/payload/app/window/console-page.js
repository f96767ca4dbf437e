// Owns the console page: the server's output as it comes, commands with their history, and the agreement card.

import { el, inputEl, buttonEl, h } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { showError } from "./banners.js";
import { state, selected } from "./store.js";
import { run } from "./refresh.js";
import { definePage } from "./navigation.js";

const CONSOLE_LINES = 2000;

const consoleEl = el("console-log");
/** @type {string[]} */
const history = [];
let historyAt = 0;
let consoleFor = "";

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
  const atBottom = consoleEl.scrollTop + consoleEl.clientHeight >= consoleEl.scrollHeight - 24;
  for (const text of lines) consoleEl.append(h("span", { class: lineClass(text) || undefined, text: text + "\n" }));
  while (consoleEl.childElementCount > CONSOLE_LINES) consoleEl.firstElementChild?.remove();
  if (atBottom) consoleEl.scrollTop = consoleEl.scrollHeight;
}

async function loadConsole(/** @type {any} */ s) {
  consoleEl.replaceChildren();
  consoleFor = s ? s.id : "";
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

definePage("console", {
  needsServer: true,
  serverChanged: loadConsole,
  render: (s) => {
    if (!s) return;
    el("eula-card").hidden = s.eulaAccepted;
    buttonEl("command-send").disabled = s.status === "stopped" || s.backingUp;
  },
});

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
