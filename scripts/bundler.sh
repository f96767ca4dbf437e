#!/usr/bin/env bash
# Installs the bundler that builds the app's main.js and renderer.js, at the
# version its lockfile pins, unless that very install is there already. Its
# binary comes in a platform package of its own, so no install script is needed.
set -euo pipefail
tools=$(cd "$(dirname "$0")/../src/payload/tools" && pwd)
if ! cmp -s "$tools/package-lock.json" "$tools/node_modules/.installed-lock.json"; then
  echo "installing the app's bundler"
  npm ci --prefix "$tools" --ignore-scripts --no-audit --no-fund >/dev/null 2>&1 ||
    { echo "the bundler could not be installed: npm ci --prefix $tools failed" >&2; exit 1; }
  cp "$tools/package-lock.json" "$tools/node_modules/.installed-lock.json"
fi
