#!/usr/bin/env bash
# Builds the wizard (dist/Wrenbarrow-0.27.0-upgrade.exe) and the host test tree.
set -euo pipefail
cd "$(dirname "$0")/.."

# The system's packages come from scripts/setup.sh (root); what a fresh clone
# lacks beyond them, the bundler, this installs itself.
for tool in cmake x86_64-w64-mingw32-g++ clang++ node npm rsvg-convert cwebp; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "build: $tool is missing: run scripts/setup.sh first (as root)" >&2; exit 1; }
done
scripts/bundler.sh

cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win -j"$(nproc)"
if [[ "${1:-}" != "--wizard-only" ]]; then
  CC=clang CXX=clang++ cmake -S . -B build/host \
    -DWIZARD_FIREWALL_EXE="$PWD/build/win/payload/firewall.exe" >/dev/null
  cmake --build build/host -j"$(nproc)"
fi
