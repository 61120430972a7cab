#!/usr/bin/env bash
# Lays out the demo installation's files in a folder, keeping what is there:
#
#   scripts/demo-data.sh <folder> [--rebuild]
#
# The demo databases (VELQ.INI, the accounting database, the chart reference
# database) are made once and then kept, with whatever the user did in them
# (a renumbering, say). They are made anew when one is missing, when the
# project's SQL scripts (database/sql/) are newer than they are, or on
# --rebuild. Also creates the generation window's default output folder,
# XML/ in the home folder, so that the first "Gerar Arquivos" finds it, and
# says so when it makes it.
# The demo tool is build/database/tcera-mkdemo unless TCERA_MKDEMO names one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mkdemo="${TCERA_MKDEMO:-$root/build/database/tcera-mkdemo}"

demo=""
rebuild=0
for arg in "$@"; do
  case "$arg" in
    --rebuild) rebuild=1 ;;
    -*) echo "demo-data.sh: unknown option $arg (only --rebuild)" >&2; exit 2 ;;
    *) demo="$arg" ;;
  esac
done
[ -n "$demo" ] || { echo "usage: demo-data.sh <folder> [--rebuild]" >&2; exit 2; }
mkdir -p "$demo"

# Why the databases must be made (empty: they are kept).
reason=""
mapfile -t dbs < <(find "$demo" -maxdepth 3 -type f -iname '*.fdb' 2>/dev/null)
if ((rebuild)); then
  reason="--rebuild"
elif [ ! -f "$demo/VELQ.INI" ] || ((${#dbs[@]} < 2)); then
  reason="not there yet"
else
  for db in "${dbs[@]}"; do
    if [ -n "$(find "$root/database/sql" -type f -newer "$db" -print -quit)" ]; then
      reason="the project's SQL scripts are newer than $(basename "$db")"
      break
    fi
  done
fi

if [ -n "$reason" ]; then
  echo "Making the demo databases in $demo ($reason)." >&2
  "$mkdemo" --force "$demo" >/dev/null
else
  echo "Keeping the demo databases in $demo (--rebuild makes them anew)." >&2
fi

if [ ! -d "$HOME/XML" ]; then
  mkdir -p "$HOME/XML"
  echo "Made $HOME/XML/, the module's default output folder: the generated files go there." >&2
fi
