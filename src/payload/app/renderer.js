"use strict";

// The window's script: fills the pages from the main process's state and sends the user's actions.
(() => {
  /** @typedef {{ call(action: string, value?: unknown): Promise<any>, onLog(listener: (text: string) => void): void }} Bridge */
  const bridge = /** @type {Bridge} */ (/** @type {any} */ (window).wrenbarrow);
  const INVOKE_PREFIX = "Error invoking remote method 'action': Error: ";
  const REFRESH_MS = 2000;
  const CONSOLE_LINES = 2000;

  /** @param {string} id */
  const el = (id) => /** @type {HTMLElement} */ (document.getElementById(id));
  /** @param {string} id */
  const inputEl = (id) => /** @type {HTMLInputElement} */ (document.getElementById(id));
  /** @param {string} id */
  const selectEl = (id) => /** @type {HTMLSelectElement} */ (document.getElementById(id));
  /** @param {string} id */
  const buttonEl = (id) => /** @type {HTMLButtonElement} */ (document.getElementById(id));

  /**
   * @param {string} tag @param {Record<string, any>} [props] @param {...(Node | string | null | undefined | false)} children
   * @returns {HTMLElement}
   */
  function h(tag, props = {}, ...children) {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(props)) {
      if (v === undefined || v === null || v === false) continue;
      if (k === "class") node.className = v;
      else if (k === "text") node.textContent = v;
      else if (k.startsWith("on")) node.addEventListener(k.slice(2), v);
      else if (k in node) /** @type {any} */ (node)[k] = v;
      else node.setAttribute(k, String(v));
    }
    for (const c of children) if (c !== null && c !== undefined && c !== false) node.append(c);
    return node;
  }

  /** The runtime wraps handler failures; the user sees only our own words. */
  /** @param {unknown} err */
  function messageOf(err) {
    const e = /** @type {any} */ (err);
    const text = e && typeof e.message === "string" ? e.message : String(err);
    return text.startsWith(INVOKE_PREFIX) ? text.slice(INVOKE_PREFIX.length) : text;
  }

  /** @param {number | null} bytes */
  function formatBytes(bytes) {
    if (bytes === null || bytes === undefined) return "";
    const units = ["B", "KB", "MB", "GB", "TB"];
    let v = bytes;
    let i = 0;
    while (v >= 1024 && i < units.length - 1) {
      v /= 1024;
      i++;
    }
    return `${i === 0 ? v : v.toFixed(v < 10 ? 1 : 0)} ${units[i]}`;
  }

  /** @param {string} iso */
  function formatDate(iso) {
    const d = new Date(iso);
    return Number.isNaN(d.getTime()) ? "" : d.toLocaleString("ko-KR", { dateStyle: "medium", timeStyle: "short" });
  }

  // ---------------------------------------------------------------------
  // Banners and dialogs

  /** @param {string} text */
  function showError(text) {
    el("error-text").textContent = text;
    el("error").hidden = false;
    el("info").hidden = true;
  }
  /** @param {string} text */
  function showInfo(text) {
    el("info-text").textContent = text;
    el("info").hidden = false;
    el("error").hidden = true;
  }
  function clearBanners() {
    el("error").hidden = true;
    el("info").hidden = true;
  }
  el("error-close").addEventListener("click", () => (el("error").hidden = true));
  el("info-close").addEventListener("click", () => (el("info").hidden = true));

  /** @type {((ok: boolean) => void) | null} */
  let modalDone = null;
  /**
   * @param {string} title @param {string} text @param {string} [ok] @param {boolean} [danger]
   * @returns {Promise<boolean>}
   */
  function confirmBox(title, text, ok = "확인", danger = false) {
    el("modal-title").textContent = title;
    el("modal-text").textContent = text;
    const okButton = buttonEl("modal-ok");
    okButton.textContent = ok;
    okButton.className = danger ? "danger" : "primary";
    el("modal").hidden = false;
    okButton.focus();
    return new Promise((resolve) => {
      modalDone = (answer) => {
        el("modal").hidden = true;
        modalDone = null;
        resolve(answer);
      };
    });
  }
  el("modal-ok").addEventListener("click", () => modalDone && modalDone(true));
  el("modal-cancel").addEventListener("click", () => modalDone && modalDone(false));
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && modalDone) modalDone(false);
  });

  /**
   * Runs one user action with its button held down; a failure shows in plain words.
   * @template T @param {HTMLButtonElement | null} button @param {() => Promise<T>} work @returns {Promise<T | undefined>}
   */
  async function run(button, work) {
    if (button) button.disabled = true;
    el("error").hidden = true;
    try {
      return await work();
    } catch (err) {
      showError(messageOf(err));
      return undefined;
    } finally {
      if (button) button.disabled = false;
      refreshNow();
    }
  }

  // ---------------------------------------------------------------------
  // State

  /** @type {any} */
  let state = null;
  let page = "servers";
  let readySent = false;
  let lostShown = false;
  /** @type {string | null} */
  let shownServerId = null;

  function selected() {
    if (!state) return null;
    return state.servers.find((/** @type {any} */ s) => s.id === state.selectedId) || null;
  }

  const STATUS = { stopped: "멈춤", starting: "시작 중", running: "실행 중", stopping: "멈추는 중" };
  /** @param {any} s */
  function statusOf(s) {
    if (s.busy) return { text: `${s.busy} 중`, cls: "busy" };
    if (s.status === "stopped" && s.lastError) return { text: "오류로 멈춤", cls: "error" };
    return { text: STATUS[/** @type {keyof typeof STATUS} */ (s.status)] || s.status, cls: s.status };
  }

  let timer = 0;
  /** @type {Promise<void> | null} */
  let fetching = null;

  async function refresh() {
    try {
      state = await bridge.call("state");
    } catch (err) {
      if (!state || !lostShown) showError(`앱 상태를 불러오지 못했습니다. 2초 뒤 다시 시도합니다.\n${messageOf(err)}`);
      lostShown = true;
      return;
    }
    if (lostShown) {
      lostShown = false;
      el("error").hidden = true;
    }
    render();
    if (page === "network") await loadNetwork(false);
    if (!readySent) {
      // Reported once the page shows real data, so the updater knows the window works.
      readySent = true;
      bridge.call("startupReady").catch(() => {});
    }
  }

  function tick() {
    if (!fetching) {
      fetching = refresh().finally(() => {
        fetching = null;
        clearTimeout(timer);
        timer = window.setTimeout(tick, REFRESH_MS);
      });
    }
    return fetching;
  }

  async function refreshNow() {
    if (fetching) await fetching;
    clearTimeout(timer);
    await tick();
  }

  // ---------------------------------------------------------------------
  // Navigation and common header

  const TITLES = {
    servers: "서버 목록", create: "새 서버", console: "콘솔", settings: "설정·버전", files: "파일",
    backups: "백업·복원", network: "네트워크·주소", hosting: "호스팅",
  };
  const NEEDS_SERVER = ["console", "settings", "files", "backups", "network"];

  /** @param {string} name */
  function showPage(name) {
    if (name !== page) clearBanners();
    page = name;
    for (const b of document.querySelectorAll("#nav button")) {
      if (/** @type {HTMLElement} */ (b).dataset.page === name) b.setAttribute("aria-current", "page");
      else b.removeAttribute("aria-current");
    }
    for (const p of document.querySelectorAll(".page")) /** @type {HTMLElement} */ (p).hidden = p.id !== `page-${name}`;
    el("page-title").textContent = TITLES[/** @type {keyof typeof TITLES} */ (name)];
    if (state) {
      render();
      enterPage();
    }
  }
  for (const b of document.querySelectorAll("#nav button")) {
    b.addEventListener("click", () => showPage(/** @type {string} */ (/** @type {HTMLElement} */ (b).dataset.page)));
  }
  el("empty-create").addEventListener("click", () => showPage("create"));

  /** Loads what a page shows beyond the common state. */
  function enterPage() {
    const s = selected();
    if (page === "create") ensureVersions(selectedSoftware(), "create-version");
    if (!s) return;
    if (page === "settings") {
      loadProperties();
      fillServerForm();
      const soft = s.software === "paper" ? "paper" : "vanilla";
      selectEl("version-software").value = soft;
      ensureVersions(soft, "version-select");
    }
    if (page === "files") loadFiles(filesPath);
    if (page === "backups") loadBackups();
    if (page === "network") loadNetwork(true);
    if (page === "hosting") inputEl("hosting-url").value = state.hostingUrl;
  }

  function render() {
    const s = selected();
    if ((s ? s.id : null) !== shownServerId) {
      shownServerId = s ? s.id : null;
      filesPath = "";
      el("editor-form").hidden = true;
      loadConsole();
      enterPage();
    }
    el("notice").hidden = !state.notice;
    el("notice-text").textContent = state.notice || "";
    el("side-foot").replaceChildren(
      ...(s
        ? [h("b", { text: s.name }), h("br"), `${s.softwareName} ${s.gameVersion} · ${statusOf(s).text}`]
        : [state.servers.length ? "서버를 고르세요" : "아직 서버가 없습니다"]),
    );
    renderHeader(s);
    const needsServer = NEEDS_SERVER.includes(page);
    for (const name of NEEDS_SERVER) {
      const section = el(`page-${name}`);
      let placeholder = section.querySelector(".no-server");
      if (!s && needsServer && name === page) {
        if (!placeholder) {
          placeholder = h("div", { class: "card empty no-server" }, h("h2", { text: "고른 서버가 없습니다" }), h("p", { text: "서버 목록에서 서버를 고르거나 새 서버를 만드세요." }));
          section.prepend(placeholder);
        }
        for (const c of section.children) /** @type {HTMLElement} */ (c).hidden = c !== placeholder;
      } else if (placeholder) {
        placeholder.remove();
        for (const c of section.children) /** @type {HTMLElement} */ (c).hidden = c.id === "editor-form" || c.id === "eula-card";
      }
    }
    renderServers();
    renderCreateProgress();
    if (s) {
      el("eula-card").hidden = s.eulaAccepted;
      buttonEl("command-send").disabled = s.status === "stopped";
      el("server-java-info").textContent = s.java ? `사용할 Java: ${s.java}` : s.javaError;
      el("version-current").textContent = `${s.softwareName} ${s.gameVersion || "(알 수 없음)"}${s.build ? ` (빌드 ${s.build})` : ""}`;
      el("version-app").textContent = state.version;
      buttonEl("version-change").disabled = s.status !== "stopped";
      el("backups-where").textContent = `백업은 ${state.backups} 폴더에 서버별로 보관합니다. 서버가 켜져 있어도 월드 저장을 잠시 멈추고 백업합니다.`;
      el("net-port").textContent = String(s.port);
    }
    buttonEl("hosting-open").disabled = !state.hostingUrl && !inputEl("hosting-url").value.trim();
  }

  /** @param {any} s */
  function renderHeader(s) {
    const sel = selectEl("server-select");
    sel.hidden = state.servers.length === 0 || page === "create" || page === "hosting";
    const wanted = state.servers.map((/** @type {any} */ x) => `${x.id}\u0000${x.name}`).join("\u0001");
    if (sel.dataset.list !== wanted) {
      sel.dataset.list = wanted;
      sel.replaceChildren(...state.servers.map((/** @type {any} */ x) => h("option", { value: x.id, text: x.name })));
    }
    if (s && sel.value !== s.id) sel.value = s.id;
    const showControls = !!s && page !== "create" && page !== "hosting";
    const badge = el("status-badge");
    badge.hidden = !showControls;
    buttonEl("btn-start").hidden = !showControls || (s && s.status !== "stopped");
    buttonEl("btn-stop").hidden = !showControls || !s || s.status === "stopped";
    if (s) {
      const st = statusOf(s);
      badge.textContent = st.text;
      badge.className = `badge ${st.cls}`;
      buttonEl("btn-start").disabled = !!s.busy;
      buttonEl("btn-stop").disabled = s.status === "stopping";
      el("page-sub").textContent = page === "create" || page === "hosting" ? "" : `${s.name} · ${s.softwareName} ${s.gameVersion} · 포트 ${s.port}`;
    } else {
      el("page-sub").textContent = "";
    }
  }

  selectEl("server-select").addEventListener("change", () => {
    run(null, () => bridge.call("select", { id: selectEl("server-select").value }));
  });
  buttonEl("btn-start").addEventListener("click", () => {
    const s = selected();
    if (s) startServer(s, buttonEl("btn-start"));
  });
  buttonEl("btn-stop").addEventListener("click", () => {
    const s = selected();
    if (s) stopServer(s, buttonEl("btn-stop"));
  });

  /** @param {any} s @param {HTMLButtonElement} button */
  async function startServer(s, button) {
    if (!s.eulaAccepted) {
      const ok = await confirmBox(
        "EULA 동의",
        `마인크래프트 서버를 실행하려면 Mojang의 최종 사용자 사용권 계약(EULA)에 동의해야 합니다.\n계약 전문: ${state.eulaUrl}`,
        "동의하고 시작",
      );
      if (!ok) return;
    }
    await run(button, async () => {
      if (!s.eulaAccepted) await bridge.call("acceptEula", { id: s.id });
      if (state.selectedId !== s.id) await bridge.call("select", { id: s.id });
      await bridge.call("start", { id: s.id });
      clearBanners();
      if (page === "servers") showPage("console");
    });
  }

  /** @param {any} s @param {HTMLButtonElement} button */
  function stopServer(s, button) {
    return run(button, () => bridge.call("stop", { id: s.id }));
  }

  // ---------------------------------------------------------------------
  // Server list

  let serversShown = "";
  function renderServers() {
    el("servers-empty").hidden = state.servers.length > 0;
    // Rebuilt only on change, so a refresh never swaps a button out from under a click.
    const shown = JSON.stringify([state.servers, state.selectedId]);
    if (shown === serversShown) return;
    serversShown = shown;
    const list = el("server-list");
    list.replaceChildren(
      ...state.servers.map((/** @type {any} */ s) => {
        const st = statusOf(s);
        const isSel = s.id === state.selectedId;
        const running = s.status !== "stopped";
        return h(
          "div",
          { class: `card server-card${isSel ? " selected" : ""}` },
          h("div", { class: "top" }, h("strong", { text: s.name, title: s.name }), h("span", { class: `badge ${st.cls}`, text: st.text })),
          h("div", { class: "meta", text: `${s.softwareName} ${s.gameVersion} · 메모리 ${formatBytes(s.memoryMb * 1048576)} · 포트 ${s.port}` }),
          h("div", { class: "meta", text: s.folder }),
          !s.folderExists && h("div", { class: "warnbox", text: "서버 폴더가 없습니다. 폴더를 옮겼다면 원래 자리로 돌려 놓으세요." }),
          s.lastError && h("div", { class: "warnbox", text: s.lastError }),
          s.shareAddress && h("div", { class: "meta", text: `친구용 주소: ${s.shareAddress}` }),
          h(
            "div",
            { class: "row" },
            running
              ? h("button", { type: "button", text: "중지", disabled: s.status === "stopping", onclick: (/** @type {Event} */ e) => stopServer(s, /** @type {HTMLButtonElement} */ (e.currentTarget)) })
              : h("button", { type: "button", class: "primary", text: "시작", disabled: !!s.busy, onclick: (/** @type {Event} */ e) => startServer(s, /** @type {HTMLButtonElement} */ (e.currentTarget)) }),
            h("button", {
              type: "button",
              text: "콘솔",
              onclick: () =>
                run(null, async () => {
                  if (!isSel) await bridge.call("select", { id: s.id });
                  showPage("console");
                }),
            }),
            !isSel && h("button", { type: "button", text: "고르기", onclick: () => run(null, () => bridge.call("select", { id: s.id })) }),
            h("span", { class: "grow" }),
            h("button", {
              type: "button",
              class: "danger",
              text: "목록에서 빼기",
              disabled: running,
              onclick: async (/** @type {Event} */ e) => {
                const button = /** @type {HTMLButtonElement} */ (e.currentTarget);
                const ok = await confirmBox("목록에서 빼기", `'${s.name}' 서버를 목록에서 뺍니다.\n서버 폴더와 월드는 지우지 않고 그대로 둡니다:\n${s.folder}`, "목록에서 빼기", true);
                if (ok) {
                  const r = await run(button, () => bridge.call("removeServer", { id: s.id }));
                  if (r) showInfo(`목록에서 뺐습니다. 서버 폴더는 그대로 있습니다: ${r.folder}`);
                }
              },
            }),
          ),
        );
      }),
    );
  }

  // ---------------------------------------------------------------------
  // New server and versions

  /** @type {Record<string, { versions: string[], latest: string }>} */
  const versionCache = {};

  function selectedSoftware() {
    const checked = /** @type {HTMLInputElement | null} */ (document.querySelector('input[name="software"]:checked'));
    return checked ? checked.value : "vanilla";
  }

  /** @param {string} software @param {string} selectId @param {boolean} [force] */
  async function ensureVersions(software, selectId, force = false) {
    const sel = selectEl(selectId);
    if (!force && versionCache[software]) {
      fillVersions(sel, versionCache[software]);
      return;
    }
    sel.replaceChildren(h("option", { value: "", text: "버전 목록을 받는 중…" }));
    sel.disabled = true;
    try {
      const list = await bridge.call("versions", { software });
      versionCache[software] = list;
      if (selectId === "create-version" ? selectedSoftware() === software : selectEl("version-software").value === software) fillVersions(sel, list);
    } catch (err) {
      sel.replaceChildren(h("option", { value: "", text: "버전 목록을 받지 못했습니다" }));
      showError(messageOf(err));
    } finally {
      sel.disabled = false;
    }
  }

  /** @param {HTMLSelectElement} sel @param {{ versions: string[], latest: string }} list */
  function fillVersions(sel, list) {
    const keep = sel.value;
    sel.replaceChildren(...list.versions.map((v) => h("option", { value: v, text: v === list.latest ? `${v} (최신)` : v })));
    sel.value = list.versions.includes(keep) ? keep : list.latest || list.versions[0] || "";
  }

  for (const r of document.querySelectorAll('input[name="software"]')) {
    r.addEventListener("change", () => ensureVersions(selectedSoftware(), "create-version"));
  }
  el("create-reload").addEventListener("click", () => ensureVersions(selectedSoftware(), "create-version", true));

  el("create-form").addEventListener("submit", async (e) => {
    e.preventDefault();
    const name = inputEl("create-name").value.trim();
    if (!name) {
      showError("서버 이름을 입력하세요.");
      inputEl("create-name").focus();
      return;
    }
    const gameVersion = selectEl("create-version").value;
    if (!gameVersion) {
      showError("게임 버전을 골라 주세요.");
      return;
    }
    const result = await run(buttonEl("create-submit"), () =>
      bridge.call("createServer", { name, software: selectedSoftware(), gameVersion, memoryMb: Number(selectEl("create-memory").value) }),
    );
    if (result) {
      inputEl("create-name").value = "";
      showPage("servers");
      showInfo(`'${name}' 서버를 만들었습니다: ${result.folder}${result.note ? `\n${result.note}` : ""}\n시작하기 전에 '설정·버전'에서 게임 설정을 바꿀 수 있습니다.`);
    }
  });

  function renderCreateProgress() {
    const job = state.installs[0];
    el("create-progress").hidden = !job;
    if (!job) return;
    const pct = job.total ? Math.min(100, Math.round((job.received / job.total) * 100)) : 0;
    el("create-progress-text").textContent = job.total ? `${job.stage}: ${formatBytes(job.received)} / ${formatBytes(job.total)} (${pct}%)` : `${job.stage}…`;
    el("create-progress-bar").style.width = `${pct}%`;
  }

  // ---------------------------------------------------------------------
  // Console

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

  async function loadConsole() {
    const s = selected();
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

  // ---------------------------------------------------------------------
  // Settings and version

  const ENUM_LABELS = /** @type {Record<string, string>} */ ({
    survival: "서바이벌", creative: "크리에이티브", adventure: "모험", spectator: "관전",
    peaceful: "평화로움", easy: "쉬움", normal: "보통", hard: "어려움",
  });

  async function loadProperties() {
    const s = selected();
    if (!s) return;
    const fields = el("props-fields");
    try {
      const values = await bridge.call("properties", { id: s.id });
      fillProperties(values);
    } catch (err) {
      fields.replaceChildren(h("p", { class: "hint", text: messageOf(err) }));
    }
  }

  /** @param {Record<string, any>} values */
  function fillProperties(values) {
    const fields = el("props-fields");
    fields.replaceChildren(
      ...Object.entries(state.properties).map(([key, spec]) => {
        const id = `prop-${key}`;
        /** @type {HTMLElement} */
        let control;
        if (spec.kind === "enum") control = h("select", { id }, ...spec.values.map((/** @type {string} */ v) => h("option", { value: v, text: ENUM_LABELS[v] || v })));
        else if (spec.kind === "bool") control = h("select", { id }, h("option", { value: "true", text: "켜기" }), h("option", { value: "false", text: "끄기" }));
        else if (spec.kind === "text") control = h("input", { id, type: "text", maxLength: spec.max || 150 });
        else control = h("input", { id, type: "number", min: spec.min, max: spec.max });
        /** @type {HTMLInputElement} */ (control).value = String(values[key]);
        control.dataset.key = key;
        control.dataset.kind = spec.kind;
        return h("div", { class: spec.kind === "text" ? "wide" : undefined }, h("label", { for: id, text: spec.label }), control);
      }),
    );
  }

  el("props-form").addEventListener("submit", async (e) => {
    e.preventDefault();
    const s = selected();
    if (!s) return;
    /** @type {Record<string, any>} */
    const values = {};
    for (const c of el("props-fields").querySelectorAll("[data-key]")) {
      const control = /** @type {HTMLInputElement} */ (c);
      const kind = control.dataset.kind;
      const key = /** @type {string} */ (control.dataset.key);
      values[key] = kind === "bool" ? control.value === "true" : kind === "int" || kind === "port" ? Number(control.value) : control.value;
    }
    const saved = await run(buttonEl("props-save"), () => bridge.call("saveProperties", { id: s.id, values }));
    if (saved) {
      fillProperties(saved);
      showInfo(s.status === "stopped" ? "게임 설정을 저장했습니다." : "게임 설정을 저장했습니다. 서버를 다시 시작하면 적용됩니다.");
    }
  });

  function fillServerForm() {
    const s = selected();
    if (!s) return;
    inputEl("server-name").value = s.name;
    inputEl("server-memory").value = String(s.memoryMb);
    inputEl("server-java").value = s.javaPath;
    for (const r of document.querySelectorAll('input[name="java-mode"]')) {
      const radio = /** @type {HTMLInputElement} */ (r);
      radio.checked = radio.value === (s.javaPath ? "own" : "auto");
    }
  }

  el("server-java-pick").addEventListener("click", async () => {
    const picked = await run(buttonEl("server-java-pick"), () => bridge.call("pickJava"));
    if (picked) {
      inputEl("server-java").value = picked;
      const own = /** @type {HTMLInputElement} */ (document.querySelector('input[name="java-mode"][value="own"]'));
      own.checked = true;
    }
  });

  el("server-form").addEventListener("submit", async (e) => {
    e.preventDefault();
    const s = selected();
    if (!s) return;
    const own = /** @type {HTMLInputElement} */ (document.querySelector('input[name="java-mode"][value="own"]')).checked;
    const javaPath = own ? inputEl("server-java").value.trim() : "";
    if (own && !javaPath) {
      showError("'찾아보기'로 java.exe를 골라 주세요.");
      return;
    }
    const r = await run(buttonEl("server-save"), () =>
      bridge.call("updateServer", { id: s.id, name: inputEl("server-name").value, memoryMb: Number(inputEl("server-memory").value), javaPath }),
    );
    if (r) showInfo(s.status === "stopped" ? "서버 정보를 저장했습니다." : "서버 정보를 저장했습니다. 메모리와 Java는 다음 시작부터 적용됩니다.");
  });

  selectEl("version-software").addEventListener("change", () => ensureVersions(selectEl("version-software").value, "version-select"));

  el("version-form").addEventListener("submit", async (e) => {
    e.preventDefault();
    const s = selected();
    const gameVersion = selectEl("version-select").value;
    const software = selectEl("version-software").value;
    if (!s || !gameVersion) return;
    const ok = await confirmBox(
      "버전 바꾸기",
      `${s.softwareName} ${s.gameVersion} → ${software === "paper" ? "Paper" : "공식 서버"} ${gameVersion}\n\n바꾸기 전에 서버 폴더 전체를 백업합니다. 한 번 새 버전으로 연 월드는 예전 버전에서 열리지 않을 수 있습니다.`,
      "바꾸기",
    );
    if (!ok) return;
    const r = await run(buttonEl("version-change"), () => bridge.call("changeVersion", { id: s.id, software, gameVersion }));
    if (r) showInfo(`버전을 바꿨습니다. 바꾸기 전 상태는 백업 ${r.backup}에 있습니다.${r.note ? `\n${r.note}` : ""}`);
  });

  // ---------------------------------------------------------------------
  // Files

  let filesPath = "";
  let editorPath = "";
  let editorOriginal = "";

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
    const rows = [];
    if (parts.length) rows.push(h("tr", { class: "clickable", onclick: () => loadFiles(parts.slice(0, -1).join("/")) }, h("td", {}, h("span", { class: "ficon dir" }), ".."), h("td"), h("td")));
    for (const e of entries) {
      const rel = filesPath ? `${filesPath}/${e.name}` : e.name;
      rows.push(
        h(
          "tr",
          { class: "clickable", onclick: () => (e.dir ? loadFiles(rel) : openFile(rel)) },
          h("td", {}, h("span", { class: e.dir ? "ficon dir" : "ficon" }), e.name),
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
    try {
      const r = await bridge.call("readFile", { id: s.id, path: rel });
      editorPath = rel;
      editorOriginal = r.text;
      el("editor-title").textContent = rel;
      /** @type {HTMLTextAreaElement} */ (el("editor-text")).value = r.text;
      el("editor-form").hidden = false;
      el("editor-form").scrollIntoView({ block: "nearest" });
    } catch (err) {
      showError(messageOf(err));
    }
  }

  async function leaveEditor() {
    const text = /** @type {HTMLTextAreaElement} */ (el("editor-text")).value;
    if (el("editor-form").hidden || text === editorOriginal) return true;
    return confirmBox("저장하지 않은 내용", `${editorPath}에 저장하지 않은 내용이 있습니다. 버릴까요?`, "버리기", true);
  }

  el("editor-form").addEventListener("submit", async (e) => {
    e.preventDefault();
    const s = selected();
    if (!s) return;
    const text = /** @type {HTMLTextAreaElement} */ (el("editor-text")).value;
    const ok = await run(buttonEl("editor-save"), () => bridge.call("writeFile", { id: s.id, path: editorPath, text }));
    if (ok) {
      editorOriginal = text;
      showInfo(`저장했습니다: ${editorPath}`);
      loadFiles(filesPath);
    }
  });
  el("editor-close").addEventListener("click", async () => {
    if (await leaveEditor()) el("editor-form").hidden = true;
  });
  el("files-open").addEventListener("click", () => {
    const s = selected();
    if (s) run(buttonEl("files-open"), () => bridge.call("openFolder", { id: s.id, path: filesPath }));
  });

  // ---------------------------------------------------------------------
  // Backups

  async function loadBackups() {
    const s = selected();
    if (!s) return;
    let list;
    try {
      list = await bridge.call("backups", { id: s.id });
    } catch (err) {
      showError(messageOf(err));
      return;
    }
    el("backups-empty").hidden = list.length > 0;
    el("backups-list").replaceChildren(
      ...list.map((/** @type {any} */ b) =>
        h(
          "tr",
          {},
          h("td", { text: formatDate(b.createdAt) }),
          h("td", { text: b.beforeRestore ? "되살리기 전 상태" : "백업" }),
          h("td", { class: "num", text: formatBytes(b.bytes) }),
          h(
            "td",
            { class: "num" },
            h(
              "div",
              { class: "row" },
              h("button", {
                type: "button",
                text: "되살리기",
                title: s.status !== "stopped" ? "서버를 멈춘 뒤 되살릴 수 있습니다" : undefined,
                disabled: selected()?.status !== "stopped",
                onclick: (/** @type {Event} */ e) => restore(b, /** @type {HTMLButtonElement} */ (e.currentTarget)),
              }),
              h("button", { type: "button", class: "danger", text: "삭제", onclick: (/** @type {Event} */ e) => removeBackup(b, /** @type {HTMLButtonElement} */ (e.currentTarget)) }),
            ),
          ),
        ),
      ),
    );
  }

  /** @param {any} b @param {HTMLButtonElement} button */
  async function restore(b, button) {
    const s = selected();
    if (!s) return;
    const ok = await confirmBox(
      "백업으로 되살리기",
      `${formatDate(b.createdAt)}의 ${b.beforeRestore ? "되살리기 전 상태" : "백업"}으로 '${s.name}' 서버를 되살립니다.\n지금 서버 폴더는 지우지 않고 '되살리기 전 상태'로 따로 보관합니다.`,
      "되살리기",
    );
    if (!ok) return;
    const r = await run(button, () => bridge.call("restore", { id: s.id, name: b.name }));
    if (r) {
      showInfo("되살렸습니다. 되살리기 전 상태는 백업 목록에 남아 있습니다.");
      loadBackups();
    }
  }

  /** @param {any} b @param {HTMLButtonElement} button */
  async function removeBackup(b, button) {
    const s = selected();
    if (!s) return;
    const ok = await confirmBox("백업 삭제", `${formatDate(b.createdAt)}의 백업을 지웁니다. 지운 백업은 되돌릴 수 없습니다.`, "삭제", true);
    if (!ok) return;
    if (await run(button, () => bridge.call("deleteBackup", { id: s.id, name: b.name }))) loadBackups();
  }

  el("backup-now").addEventListener("click", async () => {
    const s = selected();
    if (!s) return;
    const name = await run(buttonEl("backup-now"), () => bridge.call("backup", { id: s.id }));
    if (name) {
      showInfo("백업을 만들었습니다.");
      loadBackups();
    }
  });
  el("backup-open").addEventListener("click", () => {
    const s = selected();
    if (s) run(buttonEl("backup-open"), () => bridge.call("openBackups", { id: s.id }));
  });

  // ---------------------------------------------------------------------
  // Network and address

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

  /** @param {any} net @param {boolean} first */
  function renderNetwork(net, first) {
    const s = selected();
    if (first) {
      inputEl("net-firewall").checked = net.firewallOptIn;
      inputEl("domain-label").value = net.domain.label;
    }
    el("domain-zone").textContent = net.domain.zone;
    const share = el("share-address");
    share.textContent = net.shareAddress;
    share.hidden = !net.shareAddress;
    buttonEl("share-copy").hidden = !net.shareAddress;
    el("share-hint").textContent = net.shareAddress
      ? "친구는 마인크래프트의 '멀티플레이 → 서버 추가'에 이 주소를 넣으면 됩니다."
      : s && s.status === "stopped"
        ? "아직 밖에서 들어올 수 있는 주소가 없습니다. 서버를 시작한 뒤 '포트 열기'를 누르세요."
        : "아직 밖에서 들어올 수 있는 주소가 없습니다. '포트 열기'를 누르세요.";
    buttonEl("net-open").disabled = !s || s.status === "stopped";
    buttonEl("net-close").disabled = !net.open && net.methods.length === 0;
    el("net-result").hidden = net.methods.length === 0 && !net.open;
    el("net-note").hidden = !net.addressNote;
    el("net-note").textContent = net.addressNote;
    const rows = net.methods.map((/** @type {any} */ m) =>
      h(
        "tr",
        {},
        h("td", { text: m.name }),
        h("td", { class: m.ok ? "ok" : m.skipped ? "skip" : "fail", text: m.ok ? "성공" : m.skipped ? "해당 없음" : "실패" }),
        h("td", { class: "meta", text: m.message }),
      ),
    );
    if (net.externalAddress) rows.unshift(h("tr", {}, h("td", { text: "공인 주소" }), h("td", { colSpan: 2, text: `${net.externalAddress}${net.method ? ` (${net.method})` : ""}` })));
    el("net-methods").replaceChildren(...rows);
    const check = net.domain.check;
    const result = el("domain-result");
    result.hidden = !check && !net.domain.error;
    /** @param {boolean} ok */
    const mark = (ok) => h("span", { class: ok ? "ok" : "fail", text: ok ? " ✓ 맞음" : " ✗ 다름" });
    result.replaceChildren(
      ...(check
        ? [
            h("dt", { text: "이름" }), h("dd", { text: net.domain.fullName }),
            h("dt", { text: "IPv4 (A)" }), h("dd", {}, check.a.join(", ") || "없음", mark(check.matches.a)),
            h("dt", { text: "IPv6 (AAAA)" }), h("dd", {}, check.aaaa.join(", ") || "없음", mark(check.matches.aaaa)),
            h("dt", { text: "SRV" }), h("dd", {}, check.srv.map((/** @type {any} */ r) => `${r.target}:${r.port}`).join(", ") || "없음", mark(check.matches.srv)),
          ]
        : [h("dt", { text: "확인 오류" }), h("dd", { text: net.domain.error })]),
    );
    buttonEl("domain-update").textContent = net.domain.hasToken ? "주소 다시 갱신" : "주소 갱신";
  }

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
    const net = await run(buttonEl("net-open"), () => bridge.call("openPort", { id: s.id, approved: true, firewall }));
    if (net) {
      renderNetwork(net, false);
      if (net.open) showInfo(`포트를 열었습니다 (${net.method}).`);
      else showError("포트를 열지 못했습니다. 아래 결과를 확인하세요. 공유기 설정에서 직접 포트를 열 수도 있습니다.");
    }
  });
  el("net-close").addEventListener("click", async () => {
    const s = selected();
    if (!s) return;
    const net = await run(buttonEl("net-close"), () => bridge.call("closePort", { id: s.id }));
    if (net) {
      renderNetwork(net, false);
      showInfo("열었던 포트를 닫았습니다.");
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
      showInfo(net.domain.label ? `서버 주소 이름을 정했습니다: ${net.domain.fullName}` : "서버 주소 이름을 지웠습니다.");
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
      showInfo("주소 서비스에 지금 주소를 알렸습니다. 반영까지 몇 분 걸릴 수 있습니다.");
    }
  });
  el("domain-check").addEventListener("click", async () => {
    const s = selected();
    if (!s) return;
    const net = await run(buttonEl("domain-check"), () => bridge.call("checkDomain", { id: s.id }));
    if (net) renderNetwork(net, false);
  });

  // ---------------------------------------------------------------------
  // Hosting provider

  el("hosting-form").addEventListener("submit", async (e) => {
    e.preventDefault();
    const url = inputEl("hosting-url").value.trim();
    if (url && !/^https:\/\//i.test(url)) {
      showError("https:// 로 시작하는 안전한 주소만 쓸 수 있습니다.");
      return;
    }
    const ok = await run(buttonEl("hosting-save"), () => bridge.call("setHostingUrl", { url }));
    if (ok) showInfo(url ? "관리 페이지 주소를 저장했습니다." : "관리 페이지 주소를 지웠습니다.");
  });
  inputEl("hosting-url").addEventListener("input", () => {
    buttonEl("hosting-open").disabled = !inputEl("hosting-url").value.trim();
  });
  el("hosting-open").addEventListener("click", () => {
    const url = inputEl("hosting-url").value.trim() || (state && state.hostingUrl);
    if (url) run(buttonEl("hosting-open"), () => bridge.call("openExternal", { url }));
  });

  showPage("servers");
  tick();
})();
