#!/usr/bin/env bash
# Builds a release from a clean tree: firewall.exe signed before it goes into
# the payload, then the wizard, by the certificate the environment names (see
# scripts/sign.sh). Writes DIR/dist/Wrenbarrow-0.27.0-upgrade.exe (DIR:
# build/release unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$(realpath -m "${1:-build/release}")

scripts/sign.sh --check
for tool in cmake x86_64-w64-mingw32-g++ node npm osslsigncode; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "release: $tool is missing: run scripts/setup.sh first (as root)" >&2; exit 1; }
done
scripts/bundler.sh

rm -rf "$tree"
cmake -S . -B "$tree/win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DWIZARD_SIGN=ON -DWIZARD_DIST_DIR="$tree/dist" >/dev/null
cmake --build "$tree/win" -j"$(nproc)" --target wizard_signed
wizard=$tree/dist/Wrenbarrow-0.27.0-upgrade.exe
echo "release: $wizard"
sha256sum "$wizard"
