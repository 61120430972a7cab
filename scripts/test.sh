#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# A test that hangs is ended (the database servers the tests start end with
# it) and fails.
cd build && ctest --output-on-failure --timeout 600 -j"$(nproc)"
