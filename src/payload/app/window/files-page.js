// Owns the files page: browsing the server's folder and editing its text files.

import { el, buttonEl, h } from "./dom.js";
import { bridge, messageOf } from "./bridge.js";
import { confirmBox, showError, showInfo } from "./banners.js";
import { formatBytes, formatDate } from "./format.js";
import { selected } from "./store.js";
import { run } from "./refresh.js";
import { definePage } from "./navigation.js";

let filesPath = "";
let editorPath = "";
let editorOriginal = "";
// The version of the file the editor's text came from; a save names it.
let editorVersion = "";

/** @param {string} rel */
async function loadFiles(rel) {
  const s = selected();
  if (!s) return;
  try {
    const r = await bridge.call("listFiles", { id: s.id, path: rel });
    filesPath = r.path;
    renderFiles(r.entries);
  } catch (err) {
    showError(messageOf(err));
    if (rel) loadFiles("");
    else el("files-list").replaceChildren();
  }
}

/** @param {any[]} entries */
function renderFiles(entries) {
  const parts = filesPath ? filesPath.split("/") : [];
  el("files-crumbs").replaceChildren(
    h("button", { type: "button", text: "서버 폴더", onclick: () => loadFiles("") }),
    ...parts.flatMap((p, i) => [" / ", h("button", { type: "button", text: p, onclick: () => loadFiles(parts.slice(0, i + 1).join("/")) })]),
  );
  // The name is a button, so the keyboard reaches each row and Enter or Space opens it; a click anywhere on the row does too.
  /** @param {string} name @param {boolean} dir @param {() => void} open @param {string} label */
  const nameCell = (name, dir, open, label) =>
    h("td", {}, h("button", { type: "button", class: "file", "aria-label": label, onclick: (/** @type {Event} */ ev) => (ev.stopPropagation(), open()) }, h("span", { class: dir ? "ficon dir" : "ficon" }), name));
  const rows = [];
  if (parts.length) {
    const up = () => loadFiles(parts.slice(0, -1).join("/"));
    rows.push(h("tr", { class: "clickable", onclick: up }, nameCell("..", true, up, "위 폴더로"), h("td"), h("td")));
  }
  for (const e of entries) {
    const rel = filesPath ? `${filesPath}/${e.name}` : e.name;
    const open = () => (e.dir ? loadFiles(rel) : openFile(rel));
    rows.push(
      h(
        "tr",
        { class: "clickable", onclick: open },
        nameCell(e.name, e.dir, open, e.dir ? `${e.name} 폴더 열기` : `${e.name} 열기`),
        h("td", { class: "num", text: e.dir ? "" : formatBytes(e.size) }),
        h("td", { class: "num", text: formatDate(e.modified) }),
      ),
    );
  }
  if (!entries.length) rows.push(h("tr", {}, h("td", { colSpan: 3, class: "hint", text: "빈 폴더입니다." })));
  el("files-list").replaceChildren(...rows);
}

/** @param {string} rel */
async function openFile(rel) {
  const s = selected();
  if (!s) return;
  if (!(await leaveEditor())) return;
  await loadEditor(s, rel);
}

/** @param {{ id: string }} s @param {string} rel */
async function loadEditor(s, rel) {
  try {
    const r = await bridge.call("readFile", { id: s.id, path: rel });
    editorPath = rel;
    editorOriginal = r.text;
    editorVersion = r.version;
    el("editor-title").textContent = rel;
    /** @type {HTMLTextAreaElement} */ (el("editor-text")).value = r.text;
    el("editor-form").hidden = false;
    el("editor-form").scrollIntoView({ block: "nearest" });
  } catch (err) {
    showError(messageOf(err));
  }
}

/** Whether the editor may close: nothing unsaved, or the user lets it go. */
export async function leaveEditor() {
  const text = /** @type {HTMLTextAreaElement} */ (el("editor-text")).value;
  if (el("editor-form").hidden || text === editorOriginal) return true;
  return confirmBox("저장하지 않은 내용", `${editorPath}에 저장하지 않은 내용이 있습니다. 버릴까요?`, "버리기", true);
}

el("editor-form").addEventListener("submit", async (e) => {
  e.preventDefault();
  const s = selected();
  if (!s) return;
  const text = /** @type {HTMLTextAreaElement} */ (el("editor-text")).value;
  const r = await run(buttonEl("editor-save"), () => bridge.call("writeFile", { id: s.id, path: editorPath, text, version: editorVersion }));
  if (!r) return;
  if (r.saved) {
    editorOriginal = text;
    editorVersion = r.version;
    showInfo(`저장했습니다: ${editorPath}`);
    loadFiles(filesPath);
    return;
  }
  const reload = await confirmBox(
    "파일이 바뀌었습니다",
    `${editorPath} 파일을 연 뒤에 게임이나 다른 프로그램이 내용을 바꿔서, 그 변경을 덮어쓰지 않도록 저장하지 않았습니다.\n새 내용을 다시 불러올까요? 여기서 고친 내용은 사라지니 필요하면 먼저 복사해 두세요.`,
    "다시 불러오기",
    true,
  );
  if (reload) await loadEditor(s, editorPath);
});
el("editor-close").addEventListener("click", async () => {
  if (await leaveEditor()) el("editor-form").hidden = true;
});
el("files-open").addEventListener("click", () => {
  const s = selected();
  if (s) run(buttonEl("files-open"), () => bridge.call("openFolder", { id: s.id, path: filesPath }));
});

definePage("files", {
  needsServer: true,
  enter: (s) => s && loadFiles(filesPath),
  // Another server was chosen: back to its folder's top, the editor closed.
  serverChanged: () => {
    filesPath = "";
    el("editor-form").hidden = true;
  },
});
