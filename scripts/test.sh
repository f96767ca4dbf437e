#!/usr/bin/env bash
# Runs every test suite and ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh || { echo "setup failed"; echo "0 passed, 1 failed"; exit 1; }
mkdir -p build
if ! scripts/build.sh >build/build.log 2>&1; then
  tail -40 build/build.log
  echo "0 passed, 1 failed"
  exit 1
fi

suites=(unit fuzz payload wine app app-network app-win)
passed=0 failed=0
mkdir -p build/test-logs
for suite in "${suites[@]}"; do
  log=build/test-logs/$suite.log
  echo "== $suite"
  if [[ $suite == unit ]]; then
    build/host/unit_tests --gtest_brief=1 >"$log" 2>&1
    status=$?
    ok=$(grep -oP '^\[  PASSED  \] \K[0-9]+' "$log" || echo 0)
    bad=$(grep -oP '^\[  FAILED  \] \K[0-9]+(?= tests?, listed below)' "$log" || echo 0)
    summary="unit: $ok passed, $bad failed"
    [[ $status -ne 0 && $bad -eq 0 ]] && summary="unit: $ok passed, 1 failed"
  else
    bash "tests/$suite/run.sh" >"$log" 2>&1
    status=$?
    summary=$(grep -E "^$suite: [0-9]+ passed, [0-9]+ failed$" "$log" | tail -1)
    [[ -z $summary ]] && summary="$suite: 0 passed, 1 failed"
    [[ $status -ne 0 && $summary == *", 0 failed" ]] && summary="${summary%, 0 failed}, 1 failed"
  fi
  echo "$summary"
  if [[ $summary != *", 0 failed" ]]; then
    echo "---- last lines of $log"
    tail -60 "$log"
  fi
  read -r ok bad < <(sed -E 's/.*: ([0-9]+) passed, ([0-9]+) failed/\1 \2/' <<<"$summary")
  passed=$((passed + ok)) failed=$((failed + bad))
done

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
