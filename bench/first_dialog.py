"""Time from the wizard's start until its confirmation dialog is visible, against a bare program that only
calls MessageBoxW with the same text and caption: same Wine prefix, same run, one after the other in every
round. One in-prefix program starts each, looks for its dialog every millisecond and answers No. Prints
the best and the median round of each and their ratios.

Run after scripts/build.sh:  python3 bench/first_dialog.py [ROUNDS]   (default 15; goal: at most 1.2x)
"""

import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "wine"))
from harness import CAPTION, CONFIRMATION_TEXT, WINE_BIN, Sandbox, run_detached_output  # noqa: E402


def build(source, output, *options):
    subprocess.run(["x86_64-w64-mingw32-g++", "-std=c++17", "-O2", "-static", "-municode", *options,
                    "-o", str(output), str(source), "-luser32"], check=True)


def first_dialog_ms(box, timer, *command):
    status, output = run_detached_output([str(WINE_BIN / "wine64"), str(timer), *command], box.env, 60)
    for line in output.splitlines():
        if line.startswith("first_dialog_ms "):
            return float(line.split()[1])
    sys.exit(f"no dialog timed (status {status}): {output}")


def main(rounds):
    with tempfile.TemporaryDirectory() as work:
        timer, bare = Path(work) / "dialog_timer.exe", Path(work) / "bare_dialog.exe"
        build(HERE / "dialog_timer.cpp", timer)
        build(HERE / "bare_dialog.cpp", bare, "-mwindows")
        with Sandbox(name="first_dialog") as box:
            bare_copy = box.downloads / bare.name
            bare_copy.write_bytes(bare.read_bytes())
            commands = {"wizard": [box.to_windows(box.wizard)],
                        "bare": [box.to_windows(bare_copy), CONFIRMATION_TEXT, CAPTION]}
            times = {name: [] for name in commands}
            for round_number in range(rounds + 1):
                for name, command in commands.items():
                    measured = first_dialog_ms(box, timer, *command)
                    if round_number > 0:  # the first round only warms the caches
                        times[name].append(measured)
    # The best round shows the programs' own cost; the median also carries the load of a shared machine.
    for name, label in (("wizard", "wizard, start to confirmation visible"),
                        ("bare", "bare MessageBoxW program, same text  ")):
        print(f"{label}: best {min(times[name]):.1f} ms, median {statistics.median(times[name]):.1f} ms "
              f"of {sorted(times[name])}")
    print(f"ratio wizard/bare: best {min(times['wizard']) / min(times['bare']):.2f}x, median "
          f"{statistics.median(times['wizard']) / statistics.median(times['bare']):.2f}x (goal: at most 1.2x)")

if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 15)
