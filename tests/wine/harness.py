"""Runs the real wizard under Wine on a headless X server and records its dialogs.

Quick start::

    import unittest
    from harness import CONFIRMATION_TEXT, IDNO, Sandbox, expected_transcript

    class T(unittest.TestCase):
        def test_declined(self):
            with Sandbox(self) as box:
                box.make_installation()
                before = box.snapshot(box.users_dir)
                run = box.run_wizard([IDNO])
                self.assertEqual(run.transcript, expected_transcript([(36, CONFIRMATION_TEXT, IDNO)], exit_code=0))
                self.assertEqual(box.snapshot(box.users_dir), before)

Run some tests against your own build:
    WIZARD_BUILD_DIR=$PWD/build/x-win WIZARD_EXE=$PWD/build/x-dist/Wrenbarrow-0.27.0-upgrade.exe \
        tests/wine/run.sh test_mine test_entry.EntryTest

Inputs from the environment:
    WIZARD_BUILD_DIR  the Windows build tree (default build/win); the in-prefix
                      programs are taken from its wine-programs/ folder.
    WIZARD_EXE        the wizard (default dist/Wrenbarrow-0.27.0-upgrade.exe).
    WINE_KEEP_SANDBOX=1 keeps each test's sandbox under build/wine/sandboxes.

The session (started by the first Sandbox, torn down at exit):
    * an Xvfb on a display it picks itself (-displayfd), killed at exit;
    * a template prefix in build/wine/template, rebuilt when its recipe (Wine
      version, user name, settings below) changes: wineboot, Windows 10,
      ShowCrashDialog=0, X11 Driver Managed=N (dialogs come up at once without
      a window manager and Wine draws their title bar), Tahoma and MS Shell Dlg
      mapped to NanumGothic (Korean renders), winemenubuilder disabled, no
      Mono/Gecko prompts. The user is USER_NAME ("홍 길동": a blank and Korean
      letters in every profile path). The profile's Desktop, Documents and
      other known folders are real folders inside the prefix, never links to
      a HOME.

Sandbox(test=None, name="sandbox") -- a context manager, one per test (the test's
or the given name labels its folder and its screenshots in tests/out/wine/<name>/):
    * a fresh `cp -a` copy of the template with its own HOME, deleted (and
      its wineserver killed) on exit;
    * paths: root, prefix, drive_c, users_dir, profile, desktop, temp_dir,
      local_appdata (the profile's AppData\\Local), bin_dir (C:\\testbin, first
      on the wizard's PATH), downloads (the wizard is copied there and started
      with it as working folder), work_dir (scratch space outside the prefix);
      env: the Unix environment for running wine64/wineserver in this prefix;
    * to_windows(unix_path) / to_unix(windows_path) convert both ways
      (drive_c is C:, everything else Z:);
    * make_installation(localappdata=None, version="0.26.3") -> Installation
      with local_appdata, data_root, install_dir, app_dir, electron_exe (Unix
      paths); the runtime is the electron.exe double (see programs/electron.cpp):
      installation.set_behaviour("sleep 100\\nmarker READY\\\\n0.27.0\\n"),
      installation.electron_record() -> dict or None;
    * install_doubles(*names, files={}) puts tasklist/cscript/netsh/argv_echo
      (default: all four) into bin_dir and writes their script files, e.g.
      files={"tasklist.out": b"...", "tasklist.code": "1"}; bin_file(name)
      reads one back (bytes, or None when absent);
    * snapshot(unix_dir) -> {relative path: (kind, sha256 or link target,
      Windows attributes)}; diff_snapshots(before, after) -> (added, removed,
      changed) lists of relative paths;
    * run_wizard(answers, env=None, localappdata=DEFAULT, path=None, args=(),
      timeout=120, screenshots=False, check=True) -> Run.
      answers: button ids (IDYES 6, IDNO 7, IDOK 1, ...), CLOSE (WM_CLOSE) or
      LEAVE (record the dialog, leave it up and return while the wizard keeps
      running; answer it later with sandbox.attach(run.pid, answers)).
      The wizard's environment is exactly base_environment() (SystemRoot,
      windir, SystemDrive, TEMP/TMP = the profile's Temp, USERPROFILE, APPDATA,
      USERNAME, COMSPEC, PATHEXT, PATH = path folders + system32 + windows,
      LOCALAPPDATA) updated by `env` (a value of None removes the variable),
      plus the WINE* variables Wine itself adds to every process.
      localappdata: DEFAULT = the profile's AppData\\Local, None = unset, or a
      text used as is (Windows or Unix path; "" for an empty value).
      path: the folders put before system32 (default [bin_dir]).
      args: extra command-line arguments, quoted the standard way.
      screenshots: each dialog saved as PNG (Dialog.screenshot, under
      tests/out/wine/<name>/).
      check: a driver failure (an unscripted dialog, an id that is no button,
      a time-out) raises RunFailed (an AssertionError) with the transcript.
    * run_program(exe, args=(), env=None, cwd=None, command_line=None,
      timeout=60, path=None, localappdata=DEFAULT, answers=(), check=True)
      -> Run with stdout/stderr bytes: any program in the prefix (Unix path or
      Windows path text) started with exactly `env` (a dict; None: the
      wizard's base_environment) and its output captured in files;
    * embedded_archive(program=WIZARD_EXE) -> zipfile.ZipFile: the payload
      archive a program carries, found by its end record (a signature
      appended to a signed program does not move it);
    * programs: PROGRAMS_DIR also holds msgbox.exe (msgbox STYLE TEXT|--null
      [CAPTION]: one message box, exit code = the answer).

Run: exit_code (full 32-bit, None when it did not end), dialogs (Dialog:
index, caption, text, style, icon, buttons, answer, screenshot, appeared_ms),
transcript (stable text: each dialog's style, answer, caption and text, then
"exit N" (hex above 255) or "exit left running" / "exit timed out" / "exit
killed"; compare with expected_transcript(dialogs, exit_code=0)), ending,
error, timed_out, left_running, pid, elapsed_ms, raw (the driver's JSON).

Wine facts the tests meet (see /work/shared/wine-notes.md): Wine adds its
WINE* variables and SystemDrive to every environment block; WM_CLOSE ends any
message box (a Yes/No box answers IDCANCEL, an OK box IDCANCEL too, where
Windows keeps a Yes/No box up and answers IDOK for an OK box).
"""

import atexit
import ctypes
import fcntl
import hashlib
import io
import itertools
import json
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import zipfile
from dataclasses import dataclass, field
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
BUILD_DIR = Path(os.environ.get("WIZARD_BUILD_DIR", REPO / "build" / "win")).resolve()
WIZARD_EXE = Path(os.environ.get("WIZARD_EXE", REPO / "dist" / "Wrenbarrow-0.27.0-upgrade.exe")).resolve()
PROGRAMS_DIR = BUILD_DIR / "wine-programs"
WINE_ROOT = REPO / "build" / "wine"
OUT_DIR = REPO / "tests" / "out" / "wine"
FIXTURES = REPO / "tests" / "fixtures"
WINE_BIN = Path("/usr/lib/wine")

USER_NAME = "홍 길동"
CAPTION = "Wrenbarrow v0.27.0 업그레이드 마법사"
CONFIRMATION_TEXT = ("기존 Wrenbarrow 앱을 v0.27.0로 업데이트합니다.\n"
                     "먼저 서버를 정상 종료하고 앱을 트레이에서도 완전히 종료하세요.\n"
                     "서버 데이터는 변경하지 않습니다. 계속할까요?")

IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO = 1, 2, 3, 4, 5, 6, 7
CLOSE, LEAVE = "close", "leave"
DOUBLES = ("tasklist", "cscript", "netsh", "argv_echo")
DEFAULT = object()

# Everything the template is made of; a change here rebuilds it.
RECIPE_VERSION = 1
REGISTRY = [
    (r"HKCU\Software\Wine\WineDbg", "ShowCrashDialog", "REG_DWORD", "0"),
    (r"HKCU\Software\Wine\X11 Driver", "Managed", "REG_SZ", "N"),
    (r"HKCU\Software\Wine\DllOverrides", "winemenubuilder.exe", "REG_SZ", ""),
    (r"HKCU\Software\Wine\DllOverrides", "mscoree", "REG_SZ", ""),
    (r"HKCU\Software\Wine\DllOverrides", "mshtml", "REG_SZ", ""),
    (r"HKCU\Software\Wine\Fonts\Replacements", "Tahoma", "REG_SZ", "NanumGothic"),
    (r"HKCU\Software\Wine\Fonts\Replacements", "MS Shell Dlg", "REG_SZ", "NanumGothic"),
    (r"HKCU\Software\Wine\Fonts\Replacements", "MS Shell Dlg 2", "REG_SZ", "NanumGothic"),
    (r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes", "MS Shell Dlg", "REG_SZ", "NanumGothic"),
    (r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes", "MS Shell Dlg 2", "REG_SZ", "NanumGothic"),
]


class HarnessError(RuntimeError):
    """The harness itself could not do its job (no build, Wine failed)."""


class RunFailed(AssertionError):
    """The driver reported a failure: an unscripted dialog, a wrong answer, a time-out."""


# ---------------------------------------------------------------- session

class _Session:
    def __init__(self):
        self.xvfb = None
        self.display = None
        self.wine_version = subprocess.run([str(WINE_BIN / "wine64"), "--version"], capture_output=True,
                                           text=True, check=True).stdout.strip()
        self.template = WINE_ROOT / "template"
        self.sandboxes = WINE_ROOT / "sandboxes"
        self.counter = itertools.count(1)

    def start(self):
        WINE_ROOT.mkdir(parents=True, exist_ok=True)
        self.sandboxes.mkdir(exist_ok=True)
        self._remove_orphans()
        self._start_xvfb()
        atexit.register(self.stop)
        if signal.getsignal(signal.SIGTERM) is signal.SIG_DFL:
            # A terminated run still leaves its sandboxes and wineservers behind cleanly.
            signal.signal(signal.SIGTERM, _exit_on_terminate)
        self._ensure_template()

    def stop(self):
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        self.xvfb = None

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_die_with_parent)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise HarnessError("Xvfb did not start")
        self.display = f":{number}"

    def recipe(self):
        text = json.dumps([RECIPE_VERSION, self.wine_version, USER_NAME, REGISTRY, "win10"], ensure_ascii=False)
        return hashlib.sha256(text.encode()).hexdigest()

    def _ensure_template(self):
        # Several sessions may start at once: one builds, the others wait for it.
        with _locked(WINE_ROOT / "template.lock", fcntl.LOCK_EX):
            marker = self.template / "recipe"
            if marker.exists() and marker.read_text() == self.recipe():
                return
            staging = WINE_ROOT / f"template.new-{os.getpid()}"
            shutil.rmtree(staging, ignore_errors=True)
            self._build_template(staging)
            if self.template.exists():
                old = WINE_ROOT / f"template.old-{os.getpid()}"
                self.template.rename(old)
                shutil.rmtree(old, ignore_errors=True)
            staging.rename(self.template)

    def _build_template(self, root):
        home = root / "home"
        prefix = root / "prefix"
        home.mkdir(parents=True)
        env = wine_environment(prefix, home, self.display)
        wine(env, "wineboot", "-i", timeout=300)
        for key, name, kind, value in REGISTRY:
            wine(env, "reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f")
        wine(env, "winecfg", "/v", "win10")
        subprocess.run([str(WINE_BIN / "wineserver"), "-w"], env=env, timeout=120, check=True)
        profile = prefix / "drive_c" / "users" / USER_NAME
        if not profile.is_dir():
            raise HarnessError(f"wineboot made no profile {profile}")
        # Known folders point at HOME after wineboot; real folders keep each copy self-contained.
        for entry in profile.iterdir():
            if entry.is_symlink():
                entry.unlink()
                entry.mkdir()
        (profile / "Temp").mkdir(exist_ok=True)
        (profile / "Downloads").mkdir(exist_ok=True)
        (root / "recipe").write_text(self.recipe())

    def _remove_orphans(self):
        for entry in self.sandboxes.iterdir():
            pid = entry.name.split("-", 1)[0]
            if pid.isdigit() and not _alive(int(pid)):
                kill_wineserver(entry / "prefix", entry / "home")
                shutil.rmtree(entry, ignore_errors=True)

    def new_sandbox_root(self, label):
        root = self.sandboxes / f"{os.getpid()}-{next(self.counter)}-{label}"
        shutil.rmtree(root, ignore_errors=True)
        root.mkdir(parents=True)
        with _locked(WINE_ROOT / "template.lock", fcntl.LOCK_SH):
            subprocess.run(["cp", "-a", str(self.template / "prefix"), str(root / "prefix")], check=True)
        (root / "home").mkdir()
        return root


_session = None


def session():
    global _session
    if _session is None:
        started = _Session()
        started.start()
        _session = started
    return _session


class _locked:
    def __init__(self, path, mode):
        self.path, self.mode = path, mode

    def __enter__(self):
        self.file = open(self.path, "a")
        fcntl.flock(self.file, self.mode)

    def __exit__(self, *exc):
        fcntl.flock(self.file, fcntl.LOCK_UN)
        self.file.close()


def _exit_on_terminate(signum, frame):
    raise SystemExit(128 + signum)


def _die_with_parent():
    # Xvfb must not outlive a session that was killed before its atexit handlers ran.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def wine_environment(prefix, home, display):
    return {
        "PATH": f"{WINE_BIN}:/usr/bin:/bin",
        "HOME": str(home),
        "USER": USER_NAME,
        "LOGNAME": USER_NAME,
        "WINEPREFIX": str(prefix),
        "WINEARCH": "win64",
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
        "DISPLAY": display,
        "LANG": "C.UTF-8",
        "XDG_CACHE_HOME": str(Path(home) / ".cache"),
        "XDG_CONFIG_HOME": str(Path(home) / ".config"),
        "XDG_DATA_HOME": str(Path(home) / ".local" / "share"),
    }


def run_detached_output(command, env, timeout):
    """Runs a Wine command with its output in a file, not a pipe: the wineserver and
    the services it starts inherit the output handles and outlive the command."""
    with tempfile.TemporaryFile() as output:
        result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=output, stderr=output,
                                timeout=timeout)
        output.seek(0)
        return result.returncode, output.read().decode(errors="replace")


def wine(env, program, *args, timeout=60):
    status, output = run_detached_output([str(WINE_BIN / "wine64"), program, *args], env, timeout)
    if status != 0:
        raise HarnessError(f"wine {program} {' '.join(args)} failed ({status}): {output}")


def kill_wineserver(prefix, home):
    if prefix.exists():
        env = {"PATH": f"{WINE_BIN}:/usr/bin:/bin", "WINEPREFIX": str(prefix), "HOME": str(home)}
        subprocess.run([str(WINE_BIN / "wineserver"), "-k"], env=env, capture_output=True, timeout=30)


# ---------------------------------------------------------------- results

@dataclass
class Dialog:
    index: int
    caption: str
    text: str
    style: int
    icon: str
    buttons: list
    answer: object
    screenshot: object
    appeared_ms: int


@dataclass
class Run:
    exit_code: object
    dialogs: list
    error: object
    timed_out: bool
    left_running: bool
    pid: int
    elapsed_ms: int
    stdout: bytes = b""
    stderr: bytes = b""
    raw: dict = field(default_factory=dict)

    @property
    def transcript(self):
        return render_transcript(((d.style, d.text, d.answer, d.caption) for d in self.dialogs), self.ending)

    @property
    def ending(self):
        """The exit code, or why there is none: "left running", "timed out", "killed"."""
        if self.exit_code is not None:
            return self.exit_code
        return "left running" if self.left_running else "timed out" if self.timed_out else "killed"


def _answer_text(answer):
    return "none" if answer is None else str(answer)


def render_transcript(dialogs, ending):
    """Stable text of (style, text, answer, caption) tuples, one block per dialog, then how it ended."""
    lines = []
    for number, (style, text, answer, caption) in enumerate(dialogs, 1):
        lines.append(f"dialog {number}: style {style}, answer {_answer_text(answer)}")
        lines.append(f"  caption {json.dumps(caption, ensure_ascii=False)}")
        text_lines = text.split("\n")
        lines.append(f"  text    {json.dumps(text_lines[0], ensure_ascii=False)}")
        lines.extend(f"          {json.dumps(line, ensure_ascii=False)}" for line in text_lines[1:])
    lines.append(f"exit {ending:#x}" if isinstance(ending, int) and ending > 255 else f"exit {ending}")
    return "\n".join(lines) + "\n"


def expected_transcript(dialogs, exit_code=0, caption=CAPTION):
    """The transcript of (style, text, answer) or (style, text, answer, caption) tuples and the exit code."""
    return render_transcript(((*d, caption) if len(d) == 3 else d for d in dialogs), exit_code)


def quote_argument(argument):
    """The standard Windows quoting (what CommandLineToArgvW undoes)."""
    if argument and not any(c in argument for c in ' \t\n\v"'):
        return argument
    out, backslashes = '"', 0
    for c in argument:
        if c == "\\":
            backslashes += 1
            continue
        out += "\\" * (backslashes * 2 + 1 if c == '"' else backslashes) + c
        backslashes = 0
    return out + "\\" * (backslashes * 2) + '"'


# ---------------------------------------------------------------- sandbox

@dataclass
class Installation:
    local_appdata: Path
    data_root: Path
    install_dir: Path
    app_dir: Path
    electron_exe: Path

    def set_behaviour(self, script):
        """Lines for the electron.exe double: sleep MS, marker TEXT, log TEXT, exit CODE, crash, hang."""
        (self.install_dir / "electron-behaviour.txt").write_text(script, encoding="utf-8")

    def electron_record(self):
        record = self.install_dir / "electron-record.json"
        return json.loads(record.read_text(encoding="utf-8")) if record.exists() else None


class Sandbox:
    def __init__(self, test=None, name="sandbox"):
        self.label = _label(test.id().rsplit(".", 1)[-1] if test is not None else name)

    def __enter__(self):
        for needed in (WIZARD_EXE, PROGRAMS_DIR / "wbdriver.exe"):
            if not needed.exists():
                raise HarnessError(f"{needed} is missing: build the Windows tree first")
        owner = session()
        self.display = owner.display
        self.root = owner.new_sandbox_root(self.label)
        self.prefix = self.root / "prefix"
        self.home = self.root / "home"
        self.drive_c = self.prefix / "drive_c"
        self.users_dir = self.drive_c / "users"
        self.profile = self.users_dir / USER_NAME
        self.desktop = self.profile / "Desktop"
        self.downloads = self.profile / "Downloads"
        self.temp_dir = self.profile / "Temp"
        self.local_appdata = self.profile / "AppData" / "Local"
        self.bin_dir = self.drive_c / "testbin"
        self.bin_dir.mkdir()
        self.work_dir = self.root / "work"
        self.work_dir.mkdir()
        self.out_dir = OUT_DIR / self.label
        self.wizard = self.downloads / WIZARD_EXE.name
        shutil.copy2(WIZARD_EXE, self.wizard)
        self.env = wine_environment(self.prefix, self.home, self.display)
        # One server for the whole test: no cold start per run, and it must exist before any wine process.
        run_detached_output([str(WINE_BIN / "wineserver"), "-p"], self.env, 60)
        self._runs = itertools.count(1)
        return self

    def __exit__(self, *exc):
        kill_wineserver(self.prefix, self.home)
        if os.environ.get("WINE_KEEP_SANDBOX") != "1":
            shutil.rmtree(self.root, ignore_errors=True)

    # -- paths

    def to_windows(self, path):
        path = Path(os.path.abspath(path))
        try:
            inside = path.relative_to(self.drive_c)
            return "C:\\" + "\\".join(inside.parts)
        except ValueError:
            return "Z:" + str(path).replace("/", "\\")

    def to_unix(self, path):
        drive, rest = path[:2].upper(), path[2:].replace("\\", "/").lstrip("/")
        if drive == "C:":
            return self.drive_c / rest
        if drive == "Z:":
            return Path("/") / rest
        raise ValueError(f"no Unix path for {path}")

    # -- fixtures

    def make_installation(self, localappdata=None, version="0.26.3"):
        local = Path(localappdata) if localappdata is not None else self.local_appdata
        data_root = local / "Wrenbarrow"
        install_dir = data_root / "IntegratedApp"
        app_dir = install_dir / "resources" / "app"
        shutil.copytree(FIXTURES / "install" / "IntegratedApp", install_dir, dirs_exist_ok=True)
        shutil.copy2(FIXTURES / "preload.js", app_dir / "preload.js")
        package = app_dir / "package.json"
        manifest = json.loads(package.read_text(encoding="utf-8"))
        manifest["version"] = version
        package.write_text(json.dumps(manifest, indent=2) + "\n", encoding="utf-8")
        shutil.copy2(PROGRAMS_DIR / "electron.exe", install_dir / "electron.exe")
        return Installation(local, data_root, install_dir, app_dir, install_dir / "electron.exe")

    def install_doubles(self, *names, files=None):
        for name in names or DOUBLES:
            shutil.copy2(PROGRAMS_DIR / f"{name}.exe", self.bin_dir / f"{name}.exe")
        for name, content in (files or {}).items():
            data = content.encode("utf-8") if isinstance(content, str) else content
            (self.bin_dir / name).write_bytes(data)
        return self.bin_dir

    def bin_file(self, name):
        path = self.bin_dir / name
        return path.read_bytes() if path.exists() else None

    def snapshot(self, directory):
        return snapshot(directory)

    # -- running

    def base_environment(self, localappdata=DEFAULT, path=None):
        profile = self.to_windows(self.profile)
        folders = [f if isinstance(f, str) else self.to_windows(f) for f in (path if path is not None
                                                                            else [self.bin_dir])]
        env = {
            "SystemRoot": r"C:\windows",
            "windir": r"C:\windows",
            "SystemDrive": "C:",
            "TEMP": self.to_windows(self.temp_dir),
            "TMP": self.to_windows(self.temp_dir),
            "USERPROFILE": profile,
            "APPDATA": profile + r"\AppData\Roaming",
            "USERNAME": USER_NAME,
            "COMSPEC": r"C:\windows\system32\cmd.exe",
            "PATHEXT": ".COM;.EXE;.BAT;.CMD;.VBS;.JS",
            "PATH": ";".join(folders + [r"C:\windows\system32", r"C:\windows"]),
        }
        if localappdata is DEFAULT:
            env["LOCALAPPDATA"] = self.to_windows(self.local_appdata)
        elif localappdata is not None:
            value = str(localappdata)
            env["LOCALAPPDATA"] = self.to_windows(value) if value.startswith("/") else value
        return env

    def run_wizard(self, answers, env=None, localappdata=DEFAULT, path=None, args=(), timeout=120,
                   screenshots=False, check=True):
        exe = self.to_windows(self.wizard)
        command_line = " ".join([quote_argument(exe)] + [quote_argument(a) for a in args])
        return self._drive(["--exe", exe], answers, self._environment(env, localappdata, path),
                           command_line, self.to_windows(self.downloads), timeout, screenshots, check)

    def attach(self, pid, answers, timeout=120, screenshots=False, check=True):
        """Goes on watching a wizard whose dialog was left up (LEAVE)."""
        return self._drive(["--attach", str(pid)], answers, None, None, None, timeout, screenshots, check)

    def run_program(self, exe, args=(), env=None, cwd=None, command_line=None, timeout=60, path=None,
                    localappdata=DEFAULT, answers=(), check=True):
        exe = exe if isinstance(exe, str) else self.to_windows(exe)
        if command_line is None:
            command_line = " ".join([quote_argument(exe)] + [quote_argument(a) for a in args])
        environment = env if env is not None else self.base_environment(localappdata, path)
        cwd = cwd if cwd is None or isinstance(cwd, str) else self.to_windows(cwd)
        return self._drive(["--exe", exe], answers, environment, command_line, cwd, timeout, False, check,
                           capture=True)

    def _environment(self, env, localappdata, path):
        environment = self.base_environment(localappdata, path)
        for name, value in (env or {}).items():
            for existing in [n for n in environment if n.upper() == name.upper()]:
                del environment[existing]
            if value is not None:
                environment[name] = value
        return environment

    def _drive(self, target, answers, environment, command_line, cwd, timeout, screenshots, check,
               capture=False):
        run_dir = self.work_dir / f"run-{next(self._runs)}"
        run_dir.mkdir()
        out = run_dir / "transcript.json"
        options = ["--out", self.to_windows(out), "--timeout", str(int(timeout * 1000)), *target]
        if environment is not None:
            (run_dir / "env.txt").write_text("".join(f"{k}={v}\n" for k, v in environment.items()),
                                             encoding="utf-8")
            options += ["--env", self.to_windows(run_dir / "env.txt")]
        if command_line is not None:
            (run_dir / "cmdline.txt").write_bytes(command_line.encode("utf-8"))
            options += ["--cmdline", self.to_windows(run_dir / "cmdline.txt")]
        if cwd is not None:
            options += ["--cwd", cwd]
        if capture:
            options += ["--stdout", self.to_windows(run_dir / "stdout"),
                        "--stderr", self.to_windows(run_dir / "stderr")]
        if screenshots:
            self.out_dir.mkdir(parents=True, exist_ok=True)
            shots = Path(tempfile.mkdtemp(prefix="shots-", dir=self.out_dir))
            options += ["--shots", self.to_windows(shots)]
        for answer in answers:
            options += ["--answer", str(answer)]
        try:
            status, output = run_detached_output(
                [str(WINE_BIN / "wine64"), str(PROGRAMS_DIR / "wbdriver.exe"), *options], self.env, timeout + 60)
        except subprocess.TimeoutExpired:
            kill_wineserver(self.prefix, self.home)
            raise HarnessError(f"the dialog driver hung for {timeout + 60} s")
        if not out.exists():
            raise HarnessError(f"the dialog driver wrote no transcript (status {status}): {output}")
        raw = json.loads(out.read_text(encoding="utf-8"))
        run = Run(exit_code=raw["exit_code"], error=raw["error"], timed_out=raw["timed_out"],
                  left_running=raw["left_running"], pid=raw["pid"], elapsed_ms=raw["elapsed_ms"],
                  dialogs=[self._dialog(d) for d in raw["dialogs"]], raw=raw)
        if capture:
            run.stdout = _read_bytes(run_dir / "stdout")
            run.stderr = _read_bytes(run_dir / "stderr")
        if check and run.error:
            raise RunFailed(f"{run.error}\n{run.transcript}")
        return run

    def _dialog(self, raw):
        answer = raw["answer"]
        if answer is not None and answer.lstrip("-").isdigit():
            answer = int(answer)
        shot = raw["screenshot"]
        return Dialog(index=raw["index"], caption=raw["caption"], text=raw["text"], style=raw["style"],
                      icon=raw["icon"], buttons=raw["buttons"], answer=answer,
                      screenshot=self.to_unix(shot) if shot else None, appeared_ms=raw["appeared_ms"])


def _label(name):
    return "".join(c if c.isalnum() or c in "-_" else "_" for c in name)[:60]


def _read_bytes(path):
    return path.read_bytes() if path.exists() else b""


# ---------------------------------------------------------------- disk state

def windows_attributes(path, info):
    """The attribute bits Wine reports for a Unix file (read-only, hidden, system, directory)."""
    attributes = 0x10 if os.path.isdir(path) else 0x20
    if not info.st_mode & 0o222:
        attributes |= 0x1
    if Path(path).name.startswith("."):
        attributes |= 0x2
    try:
        attributes |= int(os.getxattr(path, "user.DOSATTRIB").split(b"\0")[0], 16) & 0x7
    except (OSError, ValueError):
        pass
    return attributes


def snapshot(directory):
    """Relative path -> (kind, sha256 or link target, Windows attributes) for everything under directory."""
    directory = Path(directory)
    state = {}
    for current, dirs, files in os.walk(directory):
        dirs.sort()
        for name in sorted(dirs + files):
            path = Path(current) / name
            relative = path.relative_to(directory).as_posix()
            info = os.lstat(path)
            if path.is_symlink():
                state[relative] = ("link", os.readlink(path), 0)
            elif path.is_dir():
                state[relative] = ("dir", "", windows_attributes(path, info))
            else:
                state[relative] = ("file", hashlib.sha256(path.read_bytes()).hexdigest(),
                                   windows_attributes(path, info))
    return state


def embedded_archive(program=None):
    """The zip archive the program carries as data, taken from its end-of-central-directory record."""
    data = Path(program or WIZARD_EXE).read_bytes()
    end = len(data)
    # The code may hold the record's signature as a constant; only a record
    # whose directory and first entry are where it says counts.
    while (at := data.rfind(b"PK\x05\x06", 0, end)) >= 0:
        end = at
        if at + 22 > len(data):
            continue
        size, offset, comment = struct.unpack_from("<IIH", data, at + 12)
        start = at - size - offset
        if (comment == 0 and start >= 0 and data[start:start + 4] == b"PK\x03\x04"
                and data[at - size:at - size + 4] == b"PK\x01\x02"):
            return zipfile.ZipFile(io.BytesIO(data[start:at + 22]))
    raise HarnessError(f"{program or WIZARD_EXE} carries no zip archive")


def diff_snapshots(before, after):
    added = sorted(set(after) - set(before))
    removed = sorted(set(before) - set(after))
    changed = sorted(p for p in set(before) & set(after) if before[p] != after[p])
    return added, removed, changed
