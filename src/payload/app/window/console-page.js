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
// Follows the output unless the user scrolled up to read; kept while the page is hidden.
let followOutput = true;

function scrollToEnd() {
  consoleEl.scrollTop = consoleEl.scrollHeight;
}

/** The console page shows again: it stands where the user left it, or at the newest line. */
function showConsole() {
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

// The console holds a block per run of lines of one kind: far fewer elements to make and lay out
// than a line each. How many lines each block holds, oldest first:
/** @type {number[]} */
let blockLines = [];
let shownLines = 0;

function clearConsole() {
  consoleEl.replaceChildren();
  blockLines = [];
  shownLines = 0;
}

/** Drops the oldest lines beyond CONSOLE_LINES, cutting into the oldest block where needed. */
function trimConsole() {
  while (blockLines.length > 1 && shownLines - blockLines[0] >= CONSOLE_LINES) {
    consoleEl.firstElementChild?.remove();
    shownLines -= /** @type {number} */ (blockLines.shift());
  }
  const extra = shownLines - CONSOLE_LINES;
  const first = consoleEl.firstElementChild;
  if (extra <= 0 || !first) return;
  first.textContent = (first.textContent || "").split("\n").slice(extra).join("\n");
  blockLines[0] -= extra;
  shownLines -= extra;
}

/** @param {string[]} lines */
function appendConsole(lines) {
  consoleEl.querySelector(".placeholder")?.remove();
  const batch = document.createDocumentFragment();
  /** @type {string[]} */
  let run = [];
  let kind = "";
  const endRun = () => {
    if (!run.length) return;
    batch.append(h("span", { class: kind || undefined, text: run.join("\n") + "\n" }));
    blockLines.push(run.length);
    shownLines += run.length;
    run = [];
  };
  for (const text of lines.length > CONSOLE_LINES ? lines.slice(-CONSOLE_LINES) : lines) {
    const k = lineClass(text);
    if (k !== kind) endRun();
    kind = k;
    run.push(text);
  }
  endRun();
  consoleEl.append(batch);
  trimConsole();
  if (followOutput) scrollToEnd();
}

// Lines that came since the last frame, drawn together: one layout per frame however fast they come,
// and no more lines a frame than keep it short; a flood only ever waits with its newest lines.
const LINES_PER_FRAME = 500;
/** @type {string[]} */
let arrived = [];
let frameAsked = false;

function askFrame() {
  if (frameAsked || !arrived.length) return;
  frameAsked = true;
  requestAnimationFrame(drawArrived);
}

function drawArrived() {
  frameAsked = false;
  const lines = arrived.splice(0, LINES_PER_FRAME);
  if (consoleFor && lines.length) appendConsole(lines);
  askFrame();
}

async function loadConsole() {
  const s = selected();
  clearConsole();
  arrived = [];
  consoleFor = s ? s.id : "";
  followOutput = true;
  el("console-bottom").hidden = true;
  if (!s) return;
  try {
    const lines = await bridge.call("consoleLog", { id: s.id });
    if (consoleFor !== s.id) return;
    // What arrived while asking is part of this tail.
    arrived = [];
    clearConsole();
    if (lines.length) appendConsole(lines);
    else consoleEl.append(h("span", { class: "placeholder", text: "서버를 시작하면 여기에 서버 기록이 나옵니다.\n" }));
  } catch (err) {
    showError(messageOf(err));
  }
}

definePage("console", {
  needsServer: true,
  serverChanged: () => loadConsole(),
  enter: (s) => s && showConsole(),
  render: (s) => {
    if (!s) return;
    el("eula-card").hidden = s.eulaAccepted;
    buttonEl("command-send").disabled = s.status === "stopped" || s.backingUp;
  },
});

// A batch of lines joined by line feeds.
bridge.onLog((text) => {
  if (!consoleFor || document.hidden) return;
  arrived.push(...String(text).split("\n"));
  if (arrived.length > CONSOLE_LINES) arrived.splice(0, arrived.length - CONSOLE_LINES);
  askFrame();
});

// Hidden, the window is sent nothing and draws nothing: shown again, it takes the tail.
document.addEventListener("visibilitychange", () => {
  if (!document.hidden && consoleFor) loadConsole();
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
