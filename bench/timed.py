"""Runs a command and prints "SECONDS MAX_RSS_KIB" for it (the largest resident
size among its processes, as Linux counts it); its output goes to OUT_FILE.
    python3 timed.py OUT_FILE COMMAND..."""

import resource
import subprocess
import sys
import time

with open(sys.argv[1], "wb") as out:
    start = time.monotonic()
    status = subprocess.run(sys.argv[2:], stdout=out, stderr=subprocess.STDOUT).returncode
    elapsed = time.monotonic() - start
if status != 0:
    sys.exit(f"{' '.join(sys.argv[2:])} failed with {status}")
print(f"{elapsed:.2f} {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss}")
