#!/usr/bin/env bash
# Installs what is missing, builds, lays out the demo installation (VELQ.INI,
# the fiscal year's accounting database and the chart reference database)
# in build/demo/ and starts the module there as user "demo".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
demo="$PWD/build/demo"
mkdir -p "$demo"
build/database/tcera-mkdemo --force "$demo"
# The module reads VELQ.INI from its own folder.
cp build/app/tcera "$demo/tcera"
cd "$demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running under a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a ./tcera tcera demo
fi
exec ./tcera tcera demo
