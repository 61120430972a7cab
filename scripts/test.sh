#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# A test that hangs is ended (the database servers the tests start end with
# it). The embedded engine can, rarely and only under heavy load, hang while
# it shuts a database down after its last detach; a test that ran out of time
# is run once more, a test that failed is not.
cd build && ctest --output-on-failure --timeout 600 --repeat after-timeout:2 -j"$(nproc)"
