"""A sample upgrade under Wine: builds an installation of Wrenbarrow 0.26.3 in a
throw-away prefix, runs the wizard answering Yes and then OK to every later
dialog, and prints the dialogs, the exit status and what changed on disk.

Uses the same build as the tests: $WIZARD_BUILD_DIR (default build/win) and
$WIZARD_EXE (default dist/Wrenbarrow-0.27.0-upgrade.exe).
"""

import json
import shutil
import subprocess
import sys

from harness import IDOK, IDYES, Sandbox, diff_snapshots

DOUBLE_RECORD = "/electron-record.json"  # the stand-in runtime's own notes, not the wizard's doing
TASKLIST_NOTHING_RUNNING = "INFO: No tasks are running which match the specified criteria.\r\n"
LATER_DIALOGS = 5
SHORTCUT_FIELDS = ("Local path", "Working directory", "Command line arguments", "Icon location", "Description")


def outermost(paths):
    """Drops paths that lie inside another path of the list."""
    kept = []
    for path in sorted(paths):
        if not any(path.startswith(parent + "/") for parent in kept):
            kept.append(path)
    return kept


def show_changes(box, before, after):
    added, removed, changed = diff_snapshots(before, after)
    added = [path for path in added if not path.endswith(DOUBLE_RECORD)]
    print("\nWhat changed under the user folders:")
    for label, paths in (("added", outermost(added)), ("removed", outermost(removed)), ("changed", changed)):
        for path in paths:
            suffix = "\\" if after.get(path, before.get(path))[0] == "dir" else ""
            print(f"  {label:8} {path.replace('/', chr(92))}{suffix}")
    if not (added or removed or changed):
        print("  nothing")


def show_logs(box, inst):
    logs = inst.data_root / "UpdateLogs"
    if logs.is_dir():
        print(f"\nLog folder {box.to_windows(logs)}:")
        for entry in sorted(logs.iterdir()):
            print(f"  {entry.name}: {entry.read_bytes()[:200]!r}")
    tasklist = box.bin_file("tasklist.log")
    if tasklist:
        print("\ntasklist.exe was run as:")
        for line in tasklist.decode("utf-8", "replace").splitlines():
            print(f"  {line}")
    cscript = box.bin_file("cscript.log")
    if cscript:
        print("\ncscript.exe was run with the arguments:")
        for line in cscript.decode("utf-8", "replace").splitlines():
            print(f"  {json.dumps(json.loads(line)['argv'][1:], ensure_ascii=False)}")
    shortcut = box.desktop / "Wrenbarrow.lnk"
    if shortcut.exists() and shutil.which("lnkinfo"):
        print("\nDesktop shortcut (lnkinfo):")
        info = subprocess.run(["lnkinfo", str(shortcut)], capture_output=True, text=True, errors="replace").stdout
        for line in info.splitlines():
            if line.strip().startswith(SHORTCUT_FIELDS):
                print("  " + " ".join(line.split()))
    record = inst.electron_record()
    if record:
        env = {k.upper(): v for k, v in record["env"].items()}
        print("\nThe application was started:")
        print(f"  argv {json.dumps(record['argv'], ensure_ascii=False)}")
        print(f"  cwd  {record['cwd']}")
        for name in ("WRENBARROW_STARTUP_MARKER", "ELECTRON_ENABLE_LOGGING", "ELECTRON_LOG_FILE"):
            print(f"  {name}={env.get(name, '(unset)')}")


def main():
    sys.stdout.reconfigure(encoding="utf-8")
    with Sandbox(name="demo") as box:
        inst = box.make_installation()
        box.install_doubles(files={"tasklist.out": TASKLIST_NOTHING_RUNNING})
        before = box.snapshot(box.users_dir)
        print(f"Sample installation: {box.to_windows(inst.install_dir)} (version 0.26.3)")
        run = box.run_wizard([IDYES] + [IDOK] * LATER_DIALOGS, screenshots=True, check=False)
        print("\nDialogs:")
        print(run.transcript, end="")
        if run.error:
            print(f"driver: {run.error}")
        show_changes(box, before, box.snapshot(box.users_dir))
        show_logs(box, inst)
        shots = [str(d.screenshot) for d in run.dialogs if d.screenshot]
        if shots:
            print("\nScreenshots:\n  " + "\n  ".join(shots))
        print(f"\nExit status: {run.ending}")
        return 0 if run.exit_code == 0 and not run.error else 1


if __name__ == "__main__":
    sys.exit(main())
