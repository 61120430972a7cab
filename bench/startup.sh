#!/usr/bin/env bash
# Start-up time of the module on the demo installation: from the start of
# main to the main window's first paint, as the program itself measures it
# (TCERA_STARTUP_TIMING), the median of RUNS starts (default 10), beside the
# same for a bare Qt window (build/bench/tcera-startup-floor), the floor.
# The two are started in turn. Without a display it runs under a virtual X
# server.
#
#   bench/startup.sh [build folder]      # default: build/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${RUNS:-10}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a "$0" "$build"
fi

demo="$(mktemp -d)"
trap 'rm -rf "$demo"' EXIT
TCERA_MKDEMO="$build/database/tcera-mkdemo" "$root/scripts/demo-data.sh" "$demo" >/dev/null 2>&1
cp "$build/app/tcera" "$demo/tcera"

# One start; prints its milliseconds.
start() {
  local out
  out="$( (cd "$demo" && TCERA_STARTUP_TIMING=1 "$@") 2>&1 >/dev/null)" || true
  sed -n 's/^first-paint-ms //p' <<<"$out" | tail -1
}

median() { sort -n | awk '{v[NR]=$1} END {if (NR==0) {print "-"; exit} m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.1f", m}'; }

# One start of each first, not counted (loads the libraries into the cache).
start ./tcera tcera demo >/dev/null
start "$build/bench/tcera-startup-floor" >/dev/null
module=() floor=()
for ((i = 0; i < runs; i++)); do
  module+=("$(start ./tcera tcera demo)")
  floor+=("$(start "$build/bench/tcera-startup-floor")")
done
m="$(printf '%s\n' "${module[@]}" | grep . | median)"
f="$(printf '%s\n' "${floor[@]}" | grep . | median)"
echo "start-up to first paint, median of $runs (ms)"
echo "  module     $m   (${module[*]})"
echo "  bare Qt    $f   (${floor[*]})"
awk -v m="$m" -v f="$f" 'BEGIN { if (m != "-" && f != "-") printf "  difference %.1f\n", m - f }'
