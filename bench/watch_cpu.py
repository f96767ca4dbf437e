"""Processor time the wizard spends during a full 40 s start-up watch, against Wine's own ping.exe
pinging the loopback address once a second for 40 s in the same prefix: both mostly wait, so the ratio
shows whether the watch polls busily.

Run after scripts/build.sh:  python3 bench/watch_cpu.py
"""

import os
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "wine"))
from harness import IDOK, IDYES, Sandbox  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def sample_while_running(pattern, done):
    """Highest CPU total seen for the newest process whose command line holds `pattern`."""
    best = 0.0
    while not done.is_set():
        pids = subprocess.run(["pgrep", "-n", "-f", pattern], capture_output=True, text=True).stdout.split()
        for pid in pids:
            try:
                best = max(best, cpu_seconds(pid))
            except (FileNotFoundError, ProcessLookupError):
                pass
        time.sleep(0.2)
    return best


def measure(pattern, action):
    done = threading.Event()
    result = {}
    sampler = threading.Thread(target=lambda: result.setdefault("cpu", sample_while_running(pattern, done)), daemon=True)
    sampler.start()
    started = time.monotonic()
    action()
    elapsed = time.monotonic() - started
    done.set()
    sampler.join()
    return result["cpu"], elapsed


def main():
    with Sandbox() as box:
        installation = box.make_installation()
        box.install_doubles("tasklist", "cscript")
        installation.set_behaviour("hang\n")
        wizard_cpu, wizard_time = measure(
            "Wrenbarrow-0.27.0-upgrade.exe", lambda: box.run_wizard([IDYES, IDOK, IDOK], timeout=120))
        reference_cpu, reference_time = measure(
            "ping.exe", lambda: box.run_program("C:\\windows\\system32\\ping.exe", ["-n", "41", "127.0.0.1"],
                                                timeout=120, check=False))
    print(f"wizard, whole run with a 40 s watch: {wizard_cpu:.2f} s CPU in {wizard_time:.1f} s")
    print(f"reference, Wine ping.exe -n 41:      {reference_cpu:.2f} s CPU in {reference_time:.1f} s")
    print(f"ratio wizard/reference CPU: {wizard_cpu / max(reference_cpu, 1 / TICK):.2f}")


if __name__ == "__main__":
    main()
