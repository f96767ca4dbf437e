#!/usr/bin/env bash
# Tests of the app's network and address modules (network.js, igd.js, domain.js,
# upnp-helper.js), and a fuzz run over their parsers. Needs node and npm; installs
# fast-check from the lockfile, and dnsmasq, miniupnpd, nftables and iproute2 from
# Debian when they are missing (the namespace test needs root).
set -u
here="$(cd "$(dirname "$0")" && pwd)"

need=()
command -v dnsmasq >/dev/null 2>&1 || [ -x /usr/sbin/dnsmasq ] || need+=(dnsmasq-base)
[ -x /usr/sbin/miniupnpd ] || need+=(miniupnpd-nftables)
command -v nft >/dev/null 2>&1 || [ -x /usr/sbin/nft ] || need+=(nftables)
command -v ip >/dev/null 2>&1 || [ -x /usr/sbin/ip ] || need+=(iproute2)
if [ "${#need[@]}" -gt 0 ] && [ "$(id -u)" = 0 ]; then
  echo "app-network: installing ${need[*]}"
  updated=0
  for attempt in $(seq 1 30); do
    if DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >/tmp/net-apt.log 2>&1; then
      break
    fi
    if grep -q "Unable to locate package" /tmp/net-apt.log && [ "$updated" = 0 ]; then
      apt-get update >/dev/null 2>&1; updated=1; continue
    fi
    grep -q "lock" /tmp/net-apt.log || { cat /tmp/net-apt.log; break; }
    sleep 10 # another apt run holds the dpkg lock
  done
fi
export PATH="$PATH:/usr/sbin:/sbin"
if ! command -v dnsmasq >/dev/null 2>&1; then
  echo "app-network: dnsmasq is missing and could not be installed"
  echo "app-network: 0 passed, 1 failed"
  exit 1
fi

if [ ! -f "$here/node_modules/fast-check/package.json" ]; then
  if ! (cd "$here" && npm ci --no-audit --no-fund >/tmp/net-npm.log 2>&1); then
    cat /tmp/net-npm.log
    echo "app-network: npm ci failed"
    echo "app-network: 0 passed, 1 failed"
    exit 1
  fi
fi

out="$(mktemp /tmp/net-run-XXXXXX)"
trap 'rm -f "$out"' EXIT
cd "$here/../.."
timeout 540 node --test --test-reporter=tap \
  tests/app-network/network.test.js tests/app-network/igd.test.js tests/app-network/domain.test.js \
  tests/app-network/upnp-helper.test.js tests/app-network/netns.test.js tests/app-network/fuzz.test.js >"$out" 2>&1
status=$?
grep -E '^not ok|^# (tests|pass|fail|skipped|cancelled) |# SKIP' "$out"
grep -E -A25 '^ *not ok' "$out" | head -200

pass=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$out" | tail -1)
fail=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$out" | tail -1)
cancelled=$(sed -n 's/^# cancelled \([0-9]*\)$/\1/p' "$out" | tail -1)
pass=${pass:-0}
fail=$(( ${fail:-0} + ${cancelled:-0} ))
if [ "$status" -ne 0 ] && [ "$fail" -eq 0 ]; then
  echo "app-network: the test runner ended with status $status"
  tail -20 "$out"
  fail=1
fi
echo "app-network: $pass passed, $fail failed"
[ "$status" -eq 0 ] && [ "$fail" -eq 0 ]
