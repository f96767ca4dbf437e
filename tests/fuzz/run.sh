#!/usr/bin/env bash
# Runs the built zip/overlay fuzzer for a bounded time and ends with one line
# "fuzz: N passed, N failed": 1 passed when the run ends without a crash, a
# leak, a hang or running out of memory. Builds nothing.
#   FUZZ_BUILD_DIR  the host build tree (default build/host)
#   FUZZ_SECONDS    how long to fuzz (default 60)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/host}
seconds=${FUZZ_SECONDS:-60}
fuzzer=$build/tests/fuzz/zip_payload_fuzzer

if [[ ! -x $fuzzer ]]; then
  echo "no fuzzer at $fuzzer: build the host tree with clang first"
  echo "fuzz: 0 passed, 1 failed"
  exit 1
fi

# New inputs go to a scratch corpus in the build tree; the committed seeds
# and the zip fixtures are only read.
work=$build/tests/fuzz/run
mkdir -p "$work/corpus" "$work/artifacts"
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" \
  "$work/corpus" "$root/tests/fuzz/corpus" "$root/tests/fixtures/zip"
status=$?

if [[ $status -eq 0 ]]; then
  echo "fuzz: 1 passed, 0 failed"
else
  echo "fuzzer ended with status $status; inputs that show it are in $work/artifacts"
  echo "fuzz: 0 passed, 1 failed"
  exit 1
fi
