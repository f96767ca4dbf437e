#!/usr/bin/env bash
# The main job: build the wizard and show a complete upgrade of a sample
# installation under Wine, printing every dialog the user would see.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh --wizard-only >/dev/null
python3 tests/wine/demo.py
