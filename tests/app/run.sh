#!/usr/bin/env bash
# Runs every test suite of the app (main process, types, window, server management).
# The last line is the count over all suites: "app: N passed, N failed".
set -u
cd "$(dirname "$0")"

passed=0
failed=0
finish() {
  echo "app: ${passed} passed, ${failed} failed"
  [ "$failed" -eq 0 ]
  exit $?
}

if [ ! -f node_modules/playwright-core/package.json ] || [ ! -f node_modules/axe-core/axe.min.js ] || [ ! -f node_modules/typescript/package.json ] || [ ! -f node_modules/electron/electron.d.ts ]; then
  # Electron's install script would download its binary; only its type definitions are needed.
  if ! npm ci --ignore-scripts --no-audit --no-fund; then
    echo "npm ci failed"
    failed=$((failed + 1))
    finish
  fi
fi

# Node's test runner over one or more files; its own summary gives the counts.
node_suite() {
  local out rc p f
  out=$(node --test --test-reporter=tap "$@" 2>&1)
  rc=$?
  printf '%s\n' "$out"
  p=$(printf '%s\n' "$out" | sed -n 's/^# pass \([0-9][0-9]*\)$/\1/p' | tail -n 1)
  f=$(printf '%s\n' "$out" | sed -n 's/^# fail \([0-9][0-9]*\)$/\1/p' | tail -n 1)
  if [ -z "$p" ] || [ -z "$f" ]; then
    echo "suite $* ended without a summary (exit $rc)"
    failed=$((failed + 1))
    return
  fi
  passed=$((passed + p))
  failed=$((failed + f))
  if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then
    echo "suite $* exited with $rc"
    failed=$((failed + 1))
  fi
}

type_check() {
  local name=$1 config=$2
  if node_modules/.bin/tsc --checkJs --noEmit -p "$config"; then
    echo "ok - tsc --checkJs $name"
    passed=$((passed + 1))
  else
    echo "not ok - tsc --checkJs $name"
    failed=$((failed + 1))
  fi
}

echo "== main process: start-up handshake"
node_suite startup.test.js
echo "== main-process modules on their own"
node_suite modules/*.test.js
echo "== types against Electron's definitions"
type_check "main process" tsconfig.main.json
type_check window tsconfig.renderer.json
echo "== server management"
node_suite servers.test.js loader-servers.test.js mods.test.js server-sleep.test.js
echo "== window locked down, its modules one way, the app's words"
node_suite window-lockdown.test.js bundle-modules.test.js words.test.js
echo "== network work at start"
node_suite network-start.test.js
echo "== quitting, Windows session end, and what an ended app left"
node_suite quit.test.js left-running.test.js next-start.test.js
echo "== window in headless Chromium"
if [ ! -x /usr/bin/chromium ]; then
  echo "not ok - /usr/bin/chromium is missing (apt-get install chromium)"
  failed=$((failed + 1))
else
  node_suite window.test.js window-fit.test.js
fi
finish
