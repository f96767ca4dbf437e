#!/bin/sh
# Runs the Wine tests against an existing Windows build; builds nothing.
#   WIZARD_BUILD_DIR  Windows build tree with wine-programs/ (default build/win)
#   WIZARD_EXE        the wizard (default dist/Wrenbarrow-0.27.0-upgrade.exe)
#   WINE_JOBS         test classes run at a time, each in its own process (default 2)
# Arguments pick modules, classes or tests (test_entry.EntryTest); none runs all.
set -u
cd "$(dirname "$0")/../.." || exit 1
WIZARD_BUILD_DIR=${WIZARD_BUILD_DIR:-$PWD/build/win}
WIZARD_EXE=${WIZARD_EXE:-$PWD/dist/Wrenbarrow-0.27.0-upgrade.exe}
export WIZARD_BUILD_DIR WIZARD_EXE
exec python3 tests/wine/runner.py --jobs "${WINE_JOBS:-2}" "$@"
