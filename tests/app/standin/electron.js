"use strict";

// A stand-in for the parts of Electron's main-process API that the app uses.
// It keeps Electron's observable behaviour where the app depends on it: "ready"
// comes later than the main script, loadFile checks the file and reports a
// failed load through did-fail-load before rejecting, the preload runs (in a
// sandbox-like context) and reports its failure as preload-error, ipcMain.handle
// refuses a second handler, invoke results go through structured cloning, and
// handler errors reach the page as "Error invoking remote method '<channel>': <error>".
// Every visible effect is recorded in `control.events` and, when WB_STANDIN_LOG
// is set, appended to that file as JSON lines so a parent process can read it.

const { EventEmitter } = require("node:events");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { pathToFileURL } = require("node:url");

const logFile = process.env.WB_STANDIN_LOG || "";
const paths = {
  documents: process.env.WB_DOCUMENTS || path.join(process.cwd(), "Documents"),
  userData: process.env.WB_USER_DATA || path.join(process.cwd(), "userData"),
};

let swallowedShows = Number(process.env.WB_SWALLOWED_SHOWS || 0);

function readMarker() {
  try {
    return fs.readFileSync(/** @type {string} */ (process.env.WRENBARROW_STARTUP_MARKER), "utf8");
  } catch {
    return null;
  }
}

/** @type {{ type: string, [k: string]: any }[]} */
const events = [];
function record(type, data = {}) {
  const e = { type, ...data };
  events.push(e);
  if (logFile) fs.appendFileSync(logFile, JSON.stringify(e) + "\n");
  control.emitter.emit(type, e);
}

// The one session every window shares, as Electron's default session is; the
// handlers the app sets are kept so that a test can ask them.
const session = {
  permissionRequestHandler: null,
  permissionCheckHandler: null,
  setPermissionRequestHandler(handler) {
    this.permissionRequestHandler = handler;
  },
  setPermissionCheckHandler(handler) {
    this.permissionCheckHandler = handler;
  },
};

const control = {
  events,
  /** The folders app.getPath gives; tests that load modules in place point them elsewhere. */
  paths,
  emitter: new EventEmitter(),
  /** Constructors that throw on their next use: name -> Error. */
  failNext: /** @type {Record<string, Error>} */ ({}),
  singleInstance: process.env.WB_SECOND_INSTANCE !== "1",
  /** @type {BrowserWindow[]} */ windows: [],
  /** @type {Tray[]} */ trays: [],
  /** The page's global object as the preload leaves it. */
  /** @type {Map<WebContents, Record<string, any>>} */ worlds: new Map(),
  openedExternal: /** @type {string[]} */ ([]),
  openedPaths: /** @type {string[]} */ ([]),
  nextOpenDialog: /** @type {{ canceled: boolean, filePaths: string[] }} */ ({ canceled: true, filePaths: [] }),
  nextSaveDialog: /** @type {{ canceled: boolean, filePath?: string }} */ ({ canceled: true }),
  /** The app turned off in the Task Manager's Startup tab: its run key stays, Windows skips it. */
  startupTabOff: false,
  /** Whether the system shows notifications, and whether the next ones fail to show (as a toast can on Windows). */
  notificationsSupported: true,
  notificationsFail: false,
  /** Whether the system's protected storage (DPAPI on Windows) is there for safeStorage. */
  encryptionAvailable: true,
  /** Button indexes that the next message boxes answer with, in order; an empty queue leaves a box open. */
  messageBoxAnswers: /** @type {number[]} */ ([]),
  /** Sends an invoke from a page, as ipcRenderer.invoke would. */
  invoke,
  invokeFromFrame,
  session,
  record,
  whenLoaded: () => new Promise((resolve) => (loadedCount > 0 ? resolve(undefined) : control.emitter.once("did-finish-load", resolve))),
};
let loadedCount = 0;

class WebFrameMain {
  /** @param {{ url: string, processId: number, routingId: number }} state @param {WebFrameMain | null} parent */
  constructor(state, parent) {
    this.state = state;
    this.parent = parent;
  }
  get url() {
    return this.state.url;
  }
  set url(url) {
    this.state.url = url;
  }
  get processId() {
    return this.state.processId;
  }
  get routingId() {
    return this.state.routingId;
  }
}

class WebContents extends EventEmitter {
  constructor(win) {
    super();
    this.win = win;
    this.crashed = false;
    this.windowOpenHandler = null;
    this.id = WebContents.nextId++;
    this.session = session;
    // The frame the page runs in; its url follows loadFile.
    this.frame = { url: "", processId: this.id + 100, routingId: 1 };
  }
  /** Like Electron, which promises no identity, each read hands out a new wrapper of the same frame. */
  get mainFrame() {
    return new WebFrameMain(this.frame, null);
  }
  send(channel, ...args) {
    const payload = structuredClone(args);
    record("send", { channel, args: payload });
    const world = control.worlds.get(this);
    if (world && world.__listeners && world.__listeners[channel]) {
      for (const l of world.__listeners[channel]) l({ sender: null }, ...payload);
    }
  }
  setWindowOpenHandler(handler) {
    this.windowOpenHandler = handler;
  }
  isCrashed() {
    return this.crashed;
  }
  isDestroyed() {
    return this.win.destroyed;
  }
}
WebContents.nextId = 1;

class BrowserWindow extends EventEmitter {
  constructor(options = {}) {
    super();
    if (control.failNext.BrowserWindow) {
      const err = control.failNext.BrowserWindow;
      delete control.failNext.BrowserWindow;
      throw err;
    }
    if (!app.ready) throw new Error("Cannot create BrowserWindow before app is ready");
    this.options = options;
    this.visible = false;
    this.destroyed = false;
    this.minimized = false;
    this.webContents = new WebContents(this);
    this.loadedFile = null;
    control.windows.push(this);
    record("window-created", { webPreferences: options.webPreferences || {} });
  }
  loadFile(file) {
    this.loadedFile = file;
    const wc = this.webContents;
    return new Promise((resolve, reject) => {
      setImmediate(() => {
        const url = pathToFileURL(path.resolve(file)).href;
        if (!fs.existsSync(file)) {
          wc.emit("did-fail-load", { preventDefault() {} }, -6, "ERR_FILE_NOT_FOUND", url, true, 1, 1);
          reject(Object.assign(new Error(`ERR_FILE_NOT_FOUND (-6) loading '${url}'`), { errno: -6, code: "ERR_FILE_NOT_FOUND", url }));
          return;
        }
        wc.mainFrame.url = url;
        runPreload(this);
        wc.emit("dom-ready", {});
        loadedCount++;
        wc.emit("did-finish-load", {});
        control.emitter.emit("did-finish-load", this);
        this.emit("ready-to-show", {});
        resolve(undefined);
      });
    });
  }
  reload() {
    record("reload");
    if (this.loadedFile) this.loadFile(this.loadedFile).catch(() => {});
  }
  show() {
    // A launcher's show command (SW_HIDE) takes the first shows; the marker's content
    // at each show lets a test see whether READY was written before the window was.
    const marker = readMarker();
    if (swallowedShows > 0) {
      swallowedShows--;
      record("window-show", { visible: false, marker });
      return;
    }
    this.visible = true;
    record("window-show", { visible: true, marker });
  }
  hide() {
    this.visible = false;
    record("window-hide");
  }
  focus() {}
  setTitle(title) {
    this.title = title;
    record("window-title", { title });
  }
  getTitle() {
    return this.title ?? this.options.title ?? "";
  }
  isMinimized() {
    return this.minimized;
  }
  restore() {
    this.minimized = false;
  }
  isVisible() {
    return this.visible;
  }
  isDestroyed() {
    return this.destroyed;
  }
  /** What a click on the window's close box does. */
  close() {
    let prevented = false;
    this.emit("close", { preventDefault: () => (prevented = true) });
    if (!prevented) {
      this.destroyed = true;
      this.emit("closed");
    }
    return !prevented;
  }
}

/** Runs the window's preload like a sandboxed renderer would: only a few modules, failures reported. */
function runPreload(win) {
  const wc = win.webContents;
  const preload = win.options.webPreferences && win.options.webPreferences.preload;
  if (!preload) return;
  const world = { __listeners: {} };
  control.worlds.set(wc, world);
  let source;
  try {
    source = fs.readFileSync(preload, "utf8");
  } catch (err) {
    wc.emit("preload-error", {}, preload, err);
    return;
  }
  const electronForPreload = {
    contextBridge: {
      exposeInMainWorld(key, api) {
        world[key] = api;
      },
    },
    ipcRenderer: {
      invoke: (channel, ...args) => invoke(wc, channel, ...args),
      on(channel, listener) {
        (world.__listeners[channel] ||= []).push(listener);
      },
    },
  };
  const sandboxRequire = (name) => {
    if (name === "electron") return electronForPreload;
    if (["events", "timers", "url"].includes(name)) return require(name);
    throw new Error(`module not found: ${name}`);
  };
  try {
    const fn = vm.runInThisContext(`(function (require, module, exports) {${source}\n})`, { filename: preload });
    const module = { exports: {} };
    fn(sandboxRequire, module, module.exports);
  } catch (err) {
    wc.emit("preload-error", {}, preload, err);
  }
}

const handlers = new Map();
const ipcMain = {
  handle(channel, fn) {
    if (handlers.has(channel)) throw new Error(`Attempted to register a second handler for '${channel}'`);
    handlers.set(channel, fn);
  },
  removeHandler(channel) {
    handlers.delete(channel);
  },
};

/** An invoke from the page's main frame. */
function invoke(sender, channel, ...args) {
  return invokeFromFrame(sender, sender ? sender.mainFrame : null, channel, ...args);
}

/** An invoke from any frame of the page: a frame inside it, say, with a page of its own. */
async function invokeFromFrame(sender, senderFrame, channel, ...args) {
  const fn = handlers.get(channel);
  if (!fn) throw new Error(`Error invoking remote method '${channel}': Error: No handler registered for '${channel}'`);
  const payload = structuredClone(args);
  const event = { sender, senderFrame };
  let result;
  try {
    result = await fn(event, ...payload);
  } catch (err) {
    throw new Error(`Error invoking remote method '${channel}': ${String(err)}`);
  }
  return structuredClone(result);
}

class App extends EventEmitter {
  constructor() {
    super();
    this.ready = false;
    this.quitRequested = 0;
    this.readyPromise = new Promise((resolve) => {
      // Electron emits "ready" only after the main script has run to its end.
      setTimeout(() => {
        this.ready = true;
        this.emit("ready");
        resolve(undefined);
      }, 5);
    });
  }
  whenReady() {
    return this.readyPromise;
  }
  isReady() {
    return this.ready;
  }
  getPath(name) {
    if (name in paths) return paths[name];
    throw new Error(`Failed to get '${name}' path`);
  }
  getVersion() {
    return "39.8.10";
  }
  requestSingleInstanceLock() {
    return control.singleInstance;
  }
  quit() {
    this.quitRequested++;
    let prevented = false;
    this.emit("before-quit", { preventDefault: () => (prevented = true) });
    record("quit", { prevented });
    if (!prevented) {
      for (const w of control.windows) if (!w.destroyed) w.close();
      record("quit-done");
      this.emit("will-quit", { preventDefault() {} });
    }
  }
  exit(code = 0) {
    record("exit", { code });
    process.exit(code);
  }
  setLoginItemSettings(settings) {
    this.loginItem = { openAtLogin: !!settings.openAtLogin, args: settings.args || [] };
    // Electron marks the entry approved again unless told `enabled: false`.
    if (settings.openAtLogin && settings.enabled !== false) control.startupTabOff = false;
    record("login-item", this.loginItem);
  }
  getLoginItemSettings() {
    const openAtLogin = !!this.loginItem?.openAtLogin;
    return { openAtLogin, executableWillLaunchAtLogin: openAtLogin && !control.startupTabOff };
  }
  setAppUserModelId(id) {
    this.appUserModelId = id;
    record("app-user-model-id", { id });
  }
  async getFileIcon() {
    return nativeImage.createEmpty();
  }
}
const app = new App();

class NativeImage {
  constructor(file) {
    this.file = file;
    this.empty = !file || !fs.existsSync(file);
  }
  isEmpty() {
    return this.empty;
  }
}
const nativeImage = {
  createFromPath: (file) => new NativeImage(file),
  createEmpty: () => new NativeImage(""),
};

class Tray extends EventEmitter {
  constructor(image) {
    super();
    if (control.failNext.Tray) {
      const err = control.failNext.Tray;
      delete control.failNext.Tray;
      throw err;
    }
    if (!app.ready) throw new Error("Cannot create Tray before app is ready");
    this.image = image;
    this.destroyed = false;
    this.menu = null;
    control.trays.push(this);
    record("tray-created", { imageEmpty: image ? image.isEmpty() : true });
  }
  setToolTip(text) {
    this.tooltip = text;
    record("tray-tooltip", { text });
  }
  setContextMenu(menu) {
    this.menu = menu;
  }
  setImage(image) {
    this.image = image;
  }
  displayBalloon(options) {
    record("tray-balloon", { title: options.title, content: options.content });
  }
  isDestroyed() {
    return this.destroyed;
  }
  destroy() {
    this.destroyed = true;
  }
}

// Electron's Notification: "show" may be followed by "failed" on Windows when the toast cannot show.
class Notification extends EventEmitter {
  static isSupported() {
    return control.notificationsSupported;
  }
  constructor(options = {}) {
    super();
    this.options = options;
  }
  show() {
    if (!app.appUserModelId) record("notification-without-app-id");
    if (control.notificationsFail) {
      setImmediate(() => this.emit("failed", {}, "toast failed"));
      return;
    }
    record("notification", { title: this.options.title, body: this.options.body });
    setImmediate(() => this.emit("show", {}));
  }
  close() {}
}

// A model of DPAPI's round trip: the bytes never hold the text in the clear.
const SEALED = Buffer.from("DPAPI\u0001");
const safeStorage = {
  isEncryptionAvailable() {
    return control.encryptionAvailable;
  },
  encryptString(text) {
    if (!control.encryptionAvailable) throw new Error("Encryption is not available.");
    return Buffer.concat([SEALED, Buffer.from(text, "utf8").map((b) => b ^ 0xa5)]);
  },
  decryptString(bytes) {
    if (!control.encryptionAvailable) throw new Error("Decryption is not available.");
    if (!Buffer.isBuffer(bytes) || !bytes.subarray(0, SEALED.length).equals(SEALED)) throw new Error("Error while decrypting the ciphertext provided to safeStorage.decryptString.");
    return Buffer.from(bytes.subarray(SEALED.length).map((b) => b ^ 0xa5)).toString("utf8");
  },
};

const Menu = {
  buildFromTemplate(template) {
    return {
      items: template,
      popup() {
        record("menu-popup", { items: template.map(({ role, label, enabled }) => ({ role, label, enabled })) });
      },
    };
  },
  setApplicationMenu(menu) {
    record("application-menu", { menu });
  },
};

const dialog = {
  showErrorBox(title, content) {
    record("error-box", { title, content });
  },
  async showOpenDialog() {
    return control.nextOpenDialog;
  },
  async showSaveDialog() {
    return control.nextSaveDialog;
  },
  /** Records the box; it stays open until an answer is queued or its signal aborts it. */
  showMessageBox(...args) {
    const options = args.length > 1 ? args[1] : args[0];
    record("message-box", { message: options.message, detail: options.detail, buttons: options.buttons });
    return new Promise((resolve) => {
      const answer = () => {
        if (control.messageBoxAnswers.length) return resolve({ response: /** @type {number} */ (control.messageBoxAnswers.shift()), checkboxChecked: false });
        if (options.signal?.aborted) {
          record("message-box-closed", { message: options.message });
          return resolve({ response: options.cancelId ?? 0, checkboxChecked: false });
        }
        setTimeout(answer, 10);
      };
      answer();
    });
  },
};

// Blockers held now, by id; every start and stop is recorded.
const powerSaveBlocker = {
  nextId: 1,
  held: new Map(),
  start(type) {
    const id = this.nextId++;
    this.held.set(id, type);
    record("power-save-blocker", { start: type, id });
    return id;
  },
  stop(id) {
    this.held.delete(id);
    record("power-save-blocker", { stop: id });
  },
  isStarted(id) {
    return this.held.has(id);
  },
};

const shell = {
  async openExternal(url) {
    control.openedExternal.push(url);
    record("open-external", { url });
  },
  async openPath(p) {
    control.openedPaths.push(p);
    record("open-path", { path: p });
    return "";
  },
};

module.exports = { app, BrowserWindow, WebFrameMain, powerSaveBlocker, ipcMain, Tray, Menu, dialog, shell, nativeImage, Notification, safeStorage, __control: control };
