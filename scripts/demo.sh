#!/usr/bin/env bash
# Installs what is missing, builds the module and the demo-database tool (the
# tests are left to scripts/test.sh), lays out the demo installation (VELQ.INI,
# the fiscal year's accounting database and the chart reference database)
# in build/demo/ and starts the module there, with "demo" as the user name
# its status bar shows (it runs as whoever starts it).
#
#   scripts/demo.sh [--rebuild]
#
# The demo databases are made once and then kept, with whatever the user
# did in them (a renumbering, say). They are made anew when one is missing,
# when the project's SQL scripts (database/sql/) are newer than they are, or
# on --rebuild. The default output folder (XML/ in the home folder) is
# created, so that the first "Gerar Arquivos" finds it, and the demo says so.
# Without a session's XDG_RUNTIME_DIR, Qt's runtime files and the engine's
# lock folder go to build/demo/runtime/.
set -euo pipefail
cd "$(dirname "$0")/.."

for arg in "$@"; do
  case "$arg" in
    --rebuild) ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "demo.sh: unknown option $arg (only --rebuild)" >&2; exit 2 ;;
  esac
done

scripts/setup.sh
scripts/build.sh tcera tcera-mkdemo
demo="$PWD/build/demo"
# Qt keeps its runtime files in XDG_RUNTIME_DIR, a folder of the user's alone
# that a desktop login session sets; without one (a root shell, a container)
# it says on stderr which folder it takes instead. The demo gives it one,
# from the demo tool on: the embedded engine keeps its lock folder there too,
# instead of in the home folder.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$demo/runtime"
  install -d -m 700 "$XDG_RUNTIME_DIR"
fi
scripts/demo-data.sh "$demo" "$@"

# The module reads VELQ.INI from its own folder.
cp build/app/tcera "$demo/tcera"
cd "$demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running under a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a ./tcera tcera demo
fi
exec ./tcera tcera demo
