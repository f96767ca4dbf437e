"""Runs app test files with Windows' own node.exe in a fresh copy of the Wine template prefix.

Usage: run_under_wine.py NODE_EXE LOG_DIR TEST_FILE...
Prints the runner's TAP report and ends with "app-win: N passed, N failed".
"""

import os
import re
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "wine"))
import harness  # noqa: E402

# The app as it ships, as the Linux run takes it (tests/app/lib/run-app.js).
PAYLOAD_ARCHIVE = Path(os.environ.get("WB_PAYLOAD_ARCHIVE", Path(__file__).resolve().parents[2] / "build" / "win" / "payload" / "payload.zip"))
# The slowest file took about 20 s on a busy machine; anything near this limit hangs.
LIMIT_SECONDS = 600
TEST_LIMIT_SECONDS = 120


def windows_path(path):
    # The test files lie outside the prefix, so they are reached through Wine's Z: drive.
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def count(pattern, text):
    found = re.findall(pattern, text, re.MULTILINE)
    return int(found[-1]) if found else None


def main():
    node_exe, log_dir, *tests = sys.argv[1:]
    log_dir = Path(log_dir)
    log_dir.mkdir(parents=True, exist_ok=True)
    session = harness.session()
    root = session.new_sandbox_root("app-win")
    env = harness.wine_environment(root / "prefix", root / "home", session.display)
    shipped = root / "shipped-app"
    with zipfile.ZipFile(PAYLOAD_ARCHIVE) as archive:
        archive.extractall(shipped)
    env["WB_SHIPPED_APP"] = windows_path(shipped)
    env["WB_UNDER_WINE"] = "1"
    stdout, stderr = log_dir / "stdout.txt", log_dir / "stderr.txt"
    try:
        # One server for the whole run: every node.exe the tests start meets it warm.
        harness.run_detached_output([str(harness.WINE_BIN / "wineserver"), "-p"], env, 60)
        # node.exe writes its console through files only: a pipe or a terminal gives EBADF on the first write.
        with open(stdout, "wb") as out, open(stderr, "wb") as err:
            status = subprocess.run(
                [str(harness.WINE_BIN / "wine64"), windows_path(node_exe), "--test", "--test-reporter=tap",
                 # A test that hangs fails alone instead of taking the whole run past its limit.
                 f"--test-timeout={TEST_LIMIT_SECONDS * 1000}",
                 *map(windows_path, tests)],
                env=env, cwd=Path(tests[0]).resolve().parent, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                timeout=LIMIT_SECONDS).returncode
    except subprocess.TimeoutExpired:
        status = None
    finally:
        harness.kill_wineserver(root / "prefix", root / "home")
        if os.environ.get("WINE_KEEP_SANDBOX") != "1":
            shutil.rmtree(root, ignore_errors=True)
    report = stdout.read_text(encoding="utf-8", errors="replace")
    errors = stderr.read_text(encoding="utf-8", errors="replace")
    print(report, end="")
    if errors.strip():
        print("---- stderr\n" + errors, end="")
    passed, failed = count(r"^# pass (\d+)$", report), count(r"^# fail (\d+)$", report)
    if status is None:
        print(f"node.exe did not end within {LIMIT_SECONDS} s")
    if passed is None or failed is None:
        passed, failed = passed or 0, (failed or 0) + 1
        print(f"node.exe ended without a summary (status {status})")
    elif status != 0 and failed == 0:
        print(f"node.exe ended with status {status}")
        failed = 1
    print(f"app-win: {passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
