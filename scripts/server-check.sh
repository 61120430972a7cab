#!/usr/bin/env bash
# Whether the Firebird server takes connections: waits until the server's own
# process (firebird, which the guardian fbguard starts) holds its port, and
# says so; otherwise says what holds the port (nothing, another program, the
# server on 127.0.0.1 only), shows the last lines of the server's log and
# ends with exit status 1 (README "Server mode", steps 3 and 6):
#
#   scripts/server-check.sh [--every-network] [--port PORT] [--wait SECONDS] [--log FILE]
#
#   --every-network  the server must listen on every network of the machine
#                    (*:PORT), not on 127.0.0.1 only
#   --port PORT      the server's port (RemoteServicePort), by default 3050
#   --wait SECONDS   how long to wait for it, by default 30
#   --log FILE       the server's log, by default /var/log/firebird/firebird3.0.log
#
# Run it as root: only root sees which program holds a port of another user's.
set -euo pipefail

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; }
fail() { echo "server-check.sh: $*" >&2; exit 2; }

port=3050
wait=30
log=/var/log/firebird/firebird3.0.log
every=0
while (($#)); do
  case "$1" in
    --every-network) every=1; shift ;;
    --port) (($# >= 2)) || fail "--port needs a number"; port="$2"; shift 2 ;;
    --wait) (($# >= 2)) || fail "--wait needs a number of seconds"; wait="$2"; shift 2 ;;
    --log) (($# >= 2)) || fail "--log needs a file"; log="$2"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "server-check.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
done
if ! [[ "$port" =~ ^[0-9]{1,5}$ ]] || ((10#$port < 1 || 10#$port > 65535)); then
  fail "'$port' is not a port"
fi
port=$((10#$port))
[[ "$wait" =~ ^[0-9]{1,4}$ ]] || fail "'$wait' is not a number of seconds"
wait=$((10#$wait))
command -v ss >/dev/null || fail "ss is missing (Debian package iproute2)"

# The listening sockets on the port, one a line: the local address, then the
# programs that hold it ("name pid" pairs, empty when this user may not see
# them).
listeners() {
  ss -Hltnp "sport = :$port" 2>/dev/null | awk '{
    users = ""
    s = $0
    while (match(s, /\("[^"]*",pid=[0-9]+/)) {
      u = substr(s, RSTART + 2, RLENGTH - 2)
      sub(/",pid=/, " ", u)
      users = users (users == "" ? "" : ", ") u
      s = substr(s, RSTART + RLENGTH)
    }
    print $4 "\t" users
  }'
}

# Sets "found" to the server's sockets when it holds the port as asked, else
# "problem" to what is wrong.
found=""
problem=""
verdict() {
  local lines="$1" address users ours="" mine="" others="" unnamed=""
  found=""
  problem=""
  while IFS=$'\t' read -r address users; do
    [ -n "$address" ] || continue
    if [ -z "$users" ]; then
      unnamed+="${unnamed:+, }$address"
    elif [[ ", $users" == *", firebird "* ]]; then
      ours+="${ours:+, }$address ($users)"
      if ((!every)) || [[ "$address" == "*:$port" || "$address" == "0.0.0.0:$port" ]]; then
        mine+="${mine:+, }$address ($users)"
      fi
    else
      others+="${others:+, }$address ($users)"
    fi
  done <<<"$lines"
  if [ -n "$mine" ]; then
    found="$mine"
  elif [ -n "$ours" ]; then
    problem="the Firebird server listens on $ours, not on every network (*:$port): RemoteBindAddress is still set in its firebird.conf, or the server has not been restarted since it was changed"
  elif [ -n "$others" ]; then
    problem="port $port is held by another program, not the Firebird server: $others"
  elif [ -n "$unnamed" ] && [ "$(id -u)" != 0 ]; then
    problem="port $port is held ($unnamed) by a program this user may not name: run the check as root"
  elif [ -n "$unnamed" ]; then
    problem="port $port is held ($unnamed) by a program that ss does not name, not the Firebird server"
  else
    problem="nothing listens on port $port: the Firebird server is not running, or has not started"
  fi
}

where="port $port"
((every)) && where="every network, port $port"
# Milliseconds since the check began (bash's clock, in microseconds).
now_us() { local t="${EPOCHREALTIME//[!0-9]/}"; echo "$((10#$t))"; }
start=$(now_us)
elapsed() { echo $((($(now_us) - start) / 1000)); }
seconds() { echo $((($1 + 500) / 1000)); }

echo "Waiting up to $wait s for the Firebird server (firebird) on $where…"
while :; do
  verdict "$(listeners)"
  ms=$(elapsed)
  if [ -n "$found" ]; then
    echo "Listening: the Firebird server on $found, after $(seconds "$ms") s."
    exit 0
  fi
  ((ms < wait * 1000)) || break
  left=$((wait * 1000 - ms))
  if ((left >= 1000)); then sleep 1; else sleep "0.$(printf '%03d' "$left")"; fi
done

echo "server-check.sh: after $(seconds "$ms") s, $problem." >&2
if [ -r "$log" ] && [ -f "$log" ]; then
  echo "The last lines of the server's log, $log:" >&2
  tail -n 20 -- "$log" >&2
elif [ -e "$log" ]; then
  echo "The server's log, $log, cannot be read by this user." >&2
else
  echo "There is no server's log at $log (--log names another)." >&2
fi
exit 1
