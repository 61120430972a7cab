#!/usr/bin/env bash
# Stop requests and kills during a large month's generation run, with every
# processor kept busy, and runs racing into one output folder. Run by hand
# (not by CI), after scripts/build.sh:
#
#   scripts/stop-trials.sh [--db FILE] [--lines N] [--trials N] [--kills N] [--races N] [--openings N]
#                          [--work DIR] [--build DIR]
#
# Without --db it makes a synthetic accounting database of N month lines
# (default 200000, December) with tcera-bench in the work folder; copies of
# it serve the runs that go at the same time as another (the embedded engine
# gives a database file to one process at a time). A whole run first gives
# the new pair and the moments at which each file is put in place, and a
# run of November (no lines) a second pair, different from it.
#
# Every trial folder holds an older pair and, beside it, the user's own
# files that merely look like the module's (".Lancamento.xml.backup",
# ".Partida.xml.janeiro", ".Lancamento.xml.2024jan", ".Partida.xml.copia1",
# ".Partida.xml.bak2", and ".tcera-pair-notes" holding notes, not a pair
# record), and entries named exactly as the module names its hidden files
# that are not its to remove: a ".tcera-temp-Lancamento.xml.XXXXXXX" of
# another user (run as root), a ".tcera-temp-Partida.xml.XXXXXXX" and a
# ".tcera-pair-XXXXXXX" that are links to a file outside the folder, and a
# ".tcera-temp-Partida.xml.XXXXXXX" subfolder holding a file. After every
# run, repair and kill they must all still be there as they were, byte for
# byte, and the file outside untouched.
#
# Each stop trial starts a program and sends it a stop request at a random
# moment: SIGTERM, or SIGINT in every third trial. Of every ten: two start
# the generation driver and stop it in the first 100 ms after launch, two
# within 100 ms of the files being almost whole or 3 ms of the first being
# put in place, two anywhere in the run; one stops a run whose first write
# never returns (a disk that no longer answers), within 100 ms of it; one a
# run whose sync of the folder's entries as the pair goes in place never
# returns (a network folder gone silent: the first, second or third such
# sync in turn), within 100 ms of it; one a run whose folder holds a FIFO
# where a pair record would be (what reads it as a record waits for good),
# anywhere in the run; and one stops the module's real start-up (the
# start-up driver on a demo installation) within 1.5 s of its launch, which
# must end with the stop status and no box. The time from the request
# (taken before the signal is sent) to the program's end is shown for every
# trial and held against what the program promises: the grace period (5 s)
# and, after it, the renames and the status held up to 5 s more; an end
# later than 10 s (and 0.5 s of slack for the exit and this harness's look
# at it) is a fault. A program still running 30 s after the request is a
# hang, and is killed. A run that ended well must have put its pair in
# place before the request (judged by the files' status-change times, which
# a rename sets, against the moment taken again once the signal went; a
# pair put in place between the two moments cannot be judged, and the
# trial is run again), else the request was lost. A
# run the grace period ended leaves the folder as a kill at that moment
# would: a next run must then end with status 0, the new pair and nothing
# else.
#
# Each kill trial sends SIGKILL to a run: the driver kills itself between
# the two renames, within 100 ms of the files being almost whole, as the
# first file is put in place, or anywhere in the run (one each in turn). A
# next run on the same folder must then end with status 0, the new pair in
# place and nothing else left.
#
# Each race trial has two runs write into one folder at the same time, a
# December run and a November run: both ending well, the folder then holds
# one of the two pairs whole; or the November run killed between its
# renames while the December run writes, which then ends well with its own
# pair in place. The November run's user then starts the generation again
# (a run whose first write never returns, looked at there and killed: what
# the window's opening and a run's start repair is done by then), and the
# folder must still hold the December pair; a last run must end with status
# 0, the new pair and nothing else. Run as root, every other race trial is
# between two ordinary users (two throwaway system users made for them,
# members of a throwaway group, and removed at the end; root runs none of
# these), in both roles, in turn in a sticky group folder (mode 3770, of
# their group) and in a sticky folder open to all (mode 1777), whose older
# pair is the first user's: a run of the second user refused there (status
# 2, nothing moved: a file of another user that only its owner may
# replace) is in order, one file of each pair is not.
#
# After every trial the judge looks at the modes too: a waiting temporary
# file of the module and a record are 0600, the lock file (when one is
# left) is writable by its owner alone, and the file outside the folder
# keeps its mode (as its content and times).
#
# Each opening trial leaves a half pair with a damaged waiting file, and
# opens the generation window on it twice (see opening_trial below): the
# damaged file must not be put in place, each opening must say that the
# folder holds a half pair, and a next run must make the folder whole.
#
# A trial whose signal or kill came late (the run had already ended, or the
# November run was not killed before the December run put its pair in place)
# is run again, up to five times (a moment anywhere in the run then drawn
# from its first half, quarter, ..., the files' being almost whole taken a
# little earlier: a loaded machine's runs vary in length, and its harness
# looks less often); the summary says how many were late, and a trial never in time
# counts as a fault. --build names the build folder
# whose programs it runs (default build/).
#
# It prints every trial and the counts: crashes, hangs, ends later than
# promised, lost requests, wrong exit statuses (or a pair other than the one
# a status promises), mixed pairs, half pairs not said, left-over files,
# the user's own files gone or changed, wrong modes, and trials never in
# time (all must be 0); exit status 0 when they are, 1 otherwise. It prints the longest
# end after a request too.
# A stop request sent before the program reached its main (the signal's
# default action still applies there) is counted apart, not as a crash; a
# program that was already exiting has been past its main. The runs that
# the grace period ended (the program did not end in order in time) are
# counted too, for information.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

db="" lines=200000 trials=200 kills=12 races=12 openings=4 work="" build=$root/build
while (($#)); do
  case "$1" in
    --db) db=$2; shift 2 ;;
    --lines) lines=$2; shift 2 ;;
    --trials) trials=$2; shift 2 ;;
    --kills) kills=$2; shift 2 ;;
    --races) races=$2; shift 2 ;;
    --openings) openings=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--db FILE] [--lines N] [--trials N] [--kills N] [--races N] [--openings N] [--work DIR] [--build DIR]" >&2
       exit 64 ;;
  esac
done

run_exe=$build/app/tcera-generation-run
startup_exe=$build/app/tcera-startup-run
bench_exe=$build/bench/tcera-bench
mkdemo_exe=$build/database/tcera-mkdemo
for exe in "$run_exe" "$startup_exe" "$bench_exe" "$mkdemo_exe"; do
  [[ -x $exe ]] || { echo "missing $exe: build first (scripts/build.sh)" >&2; exit 2; }
done
run_real=$(readlink -f "$run_exe")
export QT_QPA_PLATFORM=offscreen
own_work=0
if [[ -z $work ]]; then
  work=$(mktemp -d /tmp/stop-trials.XXXXXX)
  own_work=1
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The two users of the race trials, when run as root, and their group: made
# here, removed on exit.
first="" second="" uid1="" gid1="" uid2="" gid2="" group_name="" group_id=""
# Every processor busy, with loops of our own, ended (by their ids) on exit,
# as are the programs of the trials still running then.
busy=()
cleanup() {
  local slot
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for slot in run other; do
    if [[ -e $work/$slot.pid && ! -e $work/$slot.status ]]; then kill -KILL "$(<"$work/$slot.pid")" 2>/dev/null || true; fi
  done
  if [[ -n $uid2 ]]; then
    sleep 0.2
    rm -rf "/tmp/firebird-$uid2" "/tmp/firebird-$uid1"
  fi
  for u in "$first" "$second"; do
    if [[ -n $u ]]; then userdel "$u" 2>/dev/null || echo "could not remove user $u" >&2; fi
  done
  if [[ -n $group_name ]]; then groupdel "$group_name" 2>/dev/null || true; fi
  if ((own_work)); then rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

if [[ -z $db ]]; then
  db=$work/ARQ2024/VELQ2024.FDB
  mkdir -p "$work/ARQ2024"
  echo "making a synthetic month of $lines lines..."
  "$bench_exe" generate --db "$db" --lines "$lines" --month 12 >"$work/generate.log"
fi
# The copy for a second run of this user at the same time.
db_b=$work/copy/VELQ2024.FDB
mkdir -p "$work/copy"
cp "$db" "$db_b"

if ((EUID == 0)); then
  group_name=tcera-trials-$$
  groupadd -r "$group_name"
  group_id=$(getent group "$group_name" | cut -d: -f3)
  first=tcera-trials-$$-a
  second=tcera-trials-$$-b
  useradd -r -M -d /nonexistent -s /usr/sbin/nologin -G "$group_name" "$first"
  useradd -r -M -d /nonexistent -s /usr/sbin/nologin -G "$group_name" "$second"
  uid1=$(id -u "$first") gid1=$(id -g "$first")
  uid2=$(id -u "$second") gid2=$(id -g "$second")
  # Their homes, their databases, and a way to their files and the trial
  # folders.
  chmod 755 "$work"
  for n in 1 2; do
    mkdir -p "$work/user$n/home"
    cp "$db" "$work/user$n/VELQ2024.FDB"
  done
  chown -R "$uid1:$gid1" "$work/user1"
  chown -R "$uid2:$gid2" "$work/user2"
  echo "two users: $first (uid $uid1) and $second (uid $uid2), of group $group_name"
fi

# The loops are not this shell's children (each is started by a subshell
# that ends at once): a shell with children that never end can block for
# good in a wait of its own, such as the one after a process substitution.
for ((i = 0; i < $(nproc); i++)); do
  busy+=("$( (while :; do :; done) >/dev/null 2>&1 & echo $!)")
done
echo "$(nproc) processors kept busy"

now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }

# Starts, in slot $1 ("run" or "other"), as user $2 ("-": this one, "1" and
# "2": the two users), the program "$@" (in the work folder, or in $in_folder
# when set), with SIGINT and SIGTERM at their usual effect (a program started
# in the background otherwise ignores SIGINT). `pid` is the program's; a
# subshell of its own waits for it and writes its exit status to
# $work/<slot>.status (the moment it ended, in microseconds of the epoch, to
# <slot>.ended first), its output to <slot>.out and <slot>.err (this shell
# never waits for it: its busy loops would keep such a wait from returning
# when the status went astray).
launch_program() {
  local slot=$1 who=$2
  shift 2
  local wrap=(env --default-signal=INT,TERM)
  if [[ $who == 1 || $who == 2 ]]; then
    local u=$uid1 g=$gid1
    [[ $who == 1 ]] || u=$uid2 g=$gid2
    wrap=(setpriv --reuid="$u" --regid="$g" --groups="$group_id"
          env --default-signal=INT,TERM -u XDG_RUNTIME_DIR HOME="$work/user$who/home")
  fi
  rm -f "$work/$slot.status" "$work/$slot.pid" "$work/$slot.ended"
  (
    trap - INT TERM HUP
    cd "${in_folder:-$work}"
    "${wrap[@]}" "$@" >"$work/$slot.out" 2>"$work/$slot.err" &
    echo $! >"$work/$slot.pid.new"
    mv "$work/$slot.pid.new" "$work/$slot.pid"
    status=0
    wait $! || status=$?
    printf '%s\n' "${EPOCHREALTIME/./}" >"$work/$slot.ended"
    echo "$status" >"$work/$slot.status.new"
    mv "$work/$slot.status.new" "$work/$slot.status"
  ) 2>/dev/null &
  until [[ -e $work/$slot.pid ]]; do sleep 0.001; done
  pid=$(<"$work/$slot.pid")
}
# The database of a run of user $1 in slot $2: each of the runs that may go
# at the same time has a file of its own.
db_of() {
  if [[ $1 == 1 || $1 == 2 ]]; then echo "$work/user$1/VELQ2024.FDB"
  elif [[ $2 == other ]]; then echo "$db_b"
  else echo "$db"; fi
}
# Starts the generation driver in slot $1 as user $2 on folder $3 for month
# $4 ($5: its STOP argument).
launch() { launch_program "$1" "$2" "$run_exe" "$(db_of "$2" "$1")" "$3/" "$4" 1 ${5:+"$5"}; }
# Whether the program of slot $1 still runs.
alive() { [[ ! -e $work/$1.status ]]; }

# Whether process $1 has reached the main of program $2 (not the shell's
# child before its exec, which may block signals for a moment too): it
# blocks SIGINT and SIGTERM there. A process that is already exiting (a
# zombie, or one whose memory is gone) has been there.
in_main() {
  local line state="" mask=-1 exe
  [[ -r /proc/$1/status ]] || return 1
  while read -r line; do
    case $line in
      State:*) state=${line#State:} ;;
      SigBlk:*) mask=$((16#${line##*[[:space:]]})) ;;
    esac
  done <"/proc/$1/status" 2>/dev/null
  [[ $state == *Z* || $state == *X* ]] && return 0
  exe=$(readlink "/proc/$1/exe" 2>/dev/null) || true
  if [[ -z $exe ]]; then [[ -e /proc/$1 ]]; return; fi
  [[ $exe == "$2" ]] || return 1
  ((mask >= 0 && (mask & 0x4002) == 0x4002))
}

old_l='<?xml version="1.0"?>
<lista><!-- an older run --></lista>'
old_p='<?xml version="1.0"?>
<lista><!-- an older run'"'"'s postings --></lista>'

# The user's own files beside the pair, and their contents.
user_names=(.Lancamento.xml.backup .Partida.xml.janeiro .Lancamento.xml.2024jan .Partida.xml.copia1
            .Partida.xml.bak2 .tcera-pair-notes)
user_texts=("$old_l <!-- a copy kept by hand -->" "$old_p <!-- January's, kept -->" "$old_l <!-- 2024 -->"
            "$old_p <!-- copy 1 -->" "$old_p <!-- bak2 -->"
            "notas do par: conferir o mês de dezembro antes de enviar ao tribunal")
user_sums=()
for text in "${user_texts[@]}"; do user_sums+=("$(printf '%s\n' "$text" | cksum)"); done

# Beside them, entries named exactly as the module names its hidden files,
# which are not its to remove: a temporary file of another user (run as
# root: "nobody", neither of the users the trials run as), two links to a
# file outside the folder, and a subfolder holding a file. They must all
# stay as they are, and the file outside must stay untouched.
suffix() {
  local c=abcdefghijklmnopqrstuvwxyz0123456789 s="" i
  for ((i = 0; i < 7; i++)); do s+=${c:RANDOM % 36:1}; done
  echo "$s"
}
foreign_uid=65534
foreign_temp=.tcera-temp-Lancamento.xml.$(suffix)
foreign_text="$old_l <!-- another user's run, still writing -->"
foreign_sum=$(printf '%s\n' "$foreign_text" | cksum)
link_temp=.tcera-temp-Partida.xml.$(suffix)
link_record=.tcera-pair-$(suffix)
sub_temp=.tcera-temp-Partida.xml.$(suffix)
sub_text="notas guardadas numa subpasta"
sub_sum=$(printf '%s\n' "$sub_text" | cksum)
outside=$work/outside/notas.xml
mkdir -p "$work/outside"
printf '%s\n' "$old_p <!-- outside the folder -->" >"$outside"
touch -d '-1 hour' "$outside"
outside_id=$(stat -c '%i %s %.9Y %a' "$outside")
outside_sum=$(cksum <"$outside")
kept_names=("${user_names[@]}" "$link_temp" "$link_record" "$sub_temp")
((EUID != 0)) || kept_names+=("$foreign_temp")

# A folder with the older pair and the user's own files (mode $2 and group
# $3 for the folder, when given), and a marker older than anything a run
# writes.
prepare() {
  local i
  rm -rf "$1"
  mkdir -p "$1"
  [[ -z ${3:-} ]] || chgrp "$3" "$1"
  [[ -z ${2:-} ]] || chmod "$2" "$1"
  printf '%s\n' "$old_l" >"$1/Lancamento.xml"
  printf '%s\n' "$old_p" >"$1/Partida.xml"
  for i in "${!user_names[@]}"; do printf '%s\n' "${user_texts[i]}" >"$1/${user_names[i]}"; done
  if ((EUID == 0)); then
    printf '%s\n' "$foreign_text" >"$1/$foreign_temp"
    chown "$foreign_uid:$foreign_uid" "$1/$foreign_temp"
  fi
  ln -s "$outside" "$1/$link_temp"
  ln -s "$outside" "$1/$link_record"
  mkdir "$1/$sub_temp"
  printf '%s\n' "$sub_text" >"$1/$sub_temp/nota.txt"
  touch -d '-1 minute' "$1/Lancamento.xml" "$1/Partida.xml"
  touch "$work/marker"
}

# Waits up to $2 ms for the program of slot $1 to end; sets outcome to its
# exit status, "crash(N)" (ended by signal N) or "hang" (killed then),
# ended_us to the moment it ended (microseconds of the epoch; empty for a
# hang), and ended_by_grace to 1 when the grace period ended it (it says so
# on stderr).
finish() {
  local deadline=$(($(now_ms) + $2)) status
  ended_by_grace=0 ended_us=""
  while alive "$1" && (($(now_ms) < deadline)); do sleep 0.01; done
  if alive "$1"; then
    kill -KILL "$(<"$work/$1.pid")" 2>/dev/null || true
    until ! alive "$1"; do sleep 0.01; done
    outcome=hang
    return
  fi
  status=$(<"$work/$1.status")
  ended_us=$(<"$work/$1.ended")
  if ((status > 128)); then outcome="crash($((status - 128)))"; else outcome=$status; fi
  if grep -q "of the stop request: ended with status" "$work/$1.err" 2>/dev/null; then ended_by_grace=1; fi
}

# The reference runs: the new pair, and when each file was put in place;
# then November's pair.
ref=$work/reference
prepare "$ref"
start=$(now_ms)
launch run - "$ref" 12
t_l=-1 t_p=-1
while alive run; do
  if ((t_l < 0)) && [[ $ref/Lancamento.xml -nt $work/marker ]]; then t_l=$(($(now_ms) - start)); fi
  if ((t_p < 0)) && [[ $ref/Partida.xml -nt $work/marker ]]; then t_p=$(($(now_ms) - start)); fi
done
status=$(<"$work/run.status")
run_ms=$(($(now_ms) - start))
# Put in place just before the run ended, faster than the look above.
if ((t_l < 0)) && [[ $ref/Lancamento.xml -nt $work/marker ]]; then t_l=$run_ms; fi
if ((t_p < 0)) && [[ $ref/Partida.xml -nt $work/marker ]]; then t_p=$run_ms; fi
if ((status != 0)) || ((t_l < 0)) || ((t_p < 0)); then
  echo "the reference run failed (status $status, files in place at $t_l and $t_p ms):" >&2
  cat "$work/run.err" >&2
  exit 2
fi
sum_l=$(cksum <"$ref/Lancamento.xml")
sum_p=$(cksum <"$ref/Partida.xml")
sum_old_l=$(printf '%s\n' "$old_l" | cksum)
sum_old_p=$(printf '%s\n' "$old_p" | cksum)
echo "whole run $run_ms ms; Lancamento.xml in place at $t_l ms, Partida.xml at $t_p ms"
pair_bytes=$(($(stat -c %s "$ref/Lancamento.xml") + $(stat -c %s "$ref/Partida.xml")))
# A whole run (and what the harness waits for in one) may take this long.
run_limit=$((120000 + 4 * run_ms))
# A program still running this long after a stop request hangs.
stop_limit=30000
# What the program promises for its end after a stop request: the grace
# period (5 s), then the renames and the status that says the pair is in
# place held up to 5 s more. An end later than that (and the slack below) is
# a fault of its own.
promise_ms=10000
# What the process's own exit and this harness's look at it may add on a
# machine whose processors are all busy.
slack_ms=500

prepare "$ref"
launch run - "$ref" 11
finish run "$run_limit"
if [[ $outcome != 0 ]]; then
  echo "the November run failed ($outcome):" >&2
  cat "$work/run.err" >&2
  exit 2
fi
sum_other_l=$(cksum <"$ref/Lancamento.xml")
sum_other_p=$(cksum <"$ref/Partida.xml")
if [[ $sum_other_l == "$sum_l" || $sum_other_p == "$sum_p" ]]; then
  echo "the November pair is not told apart from December's" >&2
  exit 2
fi

# Waits, while the program of slot $1 runs, for the moment its pair is
# about to be put in place in folder $2: with $3 = "written", until the
# files it has open there (its temporaries, named or not) hold 99% of the
# new pair's bytes (less at a trial's further tries: 98%, 96%, ...); with $3 = "open", until it has any file open there; with
# $3 = "renamed", until the first of the two files has been put in place.
# Fails (1) when that has not come within the run's limit.
await_pair() {
  local total n line fds pid deadline=$(($(now_ms) + run_limit))
  pid=$(<"$work/$1.pid")
  while alive "$1"; do
    if [[ $3 == renamed ]]; then
      [[ $2/Lancamento.xml -nt $work/marker || $2/Partida.xml -nt $work/marker ]] && return 0
    else
      fds=()
      while read -r line; do
        [[ $line == *" -> '$2/"* ]] && { line=${line%%\' -> *}; fds+=("${line#\'}"); }
      done < <(stat -c %N "/proc/$pid/fd/"* 2>/dev/null)
      [[ $3 == open ]] && ((${#fds[@]})) && return 0
      total=0
      if ((${#fds[@]})); then
        while read -r n; do total=$((total + n)); done < <(stat -L -c %s "${fds[@]}" 2>/dev/null)
      fi
      [[ $3 == written ]] && ((total * 100 >= pair_bytes * (100 - 100 / scale))) && return 0
    fi
    (($(now_ms) < deadline)) || return 1
    sleep 0.002
  done
  return 0
}

# Waits, while the program of slot $1 runs, until its standard output holds
# line $2. Fails (1) when that has not come within the run's limit.
await_line() {
  local deadline=$(($(now_ms) + run_limit))
  while alive "$1"; do
    grep -qx "$2" "$work/$1.out" 2>/dev/null && return 0
    (($(now_ms) < deadline)) || return 1
    sleep 0.002
  done
  return 0
}

# Sleeps until $1 ms after $2 (a now_ms value).
sleep_until() {
  local ms=$(($2 + $1 - $(now_ms)))
  if ((ms > 0)); then sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"; fi
}

state() {
  [[ -e $1 ]] || { echo missing; return; }
  local s
  s=$(cksum <"$1")
  if [[ $s == "$2" ]]; then echo older
  elif [[ $s == "$3" ]]; then echo new
  elif [[ $s == "$4" ]]; then echo november
  else echo broken; fi
}

crashes=0 hangs=0 lost=0 wrong=0 mixed=0 leftover=0 user_gone=0 untried=0
late=0 before_main=0 wrong_pair=0 forced=0 late_end=0 unsaid=0 bad_modes=0
longest_end=0 longest_grace_end=0 longest_order_end=0
# The FIFO a trial plants under a pair record's name (the prefix, then seven
# letters and digits): the trial's own, not a left-over of the run.
fifo_name=.tcera-pair-fifo000
# Looks at folder $1: pair (the state of each file), extra (any other entry
# than the pair, the user's own files, the entries named as the module's
# that are not its own, and the trial's FIFO), gone (any of those missing
# or changed, or the file outside the folder touched, its mode too), and
# modes (a waiting temporary file or a record of the module not 0600, a
# lock file that others may write).
look() {
  local name m
  modes=""
  while IFS= read -r name; do
    [[ -f $1/$name && ! -L $1/$name ]] || continue
    case " $link_temp $link_record $sub_temp $foreign_temp " in *" $name "*) continue ;; esac
    m=$(stat -c %a "$1/$name")
    if [[ $name == .tcera-lock ]]; then
      ((8#$m & 8#022)) && modes+="$name($m) "
    elif [[ $name =~ ^\.tcera-(temp-(Lancamento|Partida)\.xml\.|pair-)[0-9a-z]{7}$ ]]; then
      [[ $m == 600 ]] || modes+="$name($m) "
    fi
  done < <(cd "$1" && ls -A)
  local sl sp others i l
  sl=$(state "$1/Lancamento.xml" "$sum_old_l" "$sum_l" "$sum_other_l")
  sp=$(state "$1/Partida.xml" "$sum_old_p" "$sum_p" "$sum_other_p")
  others=$(cd "$1" && ls -A | grep -vxF -e Lancamento.xml -e Partida.xml -e "$fifo_name" \
    "${kept_names[@]/#/-e}" | tr '\n' ' ' || true)
  pair="$sl/$sp"
  extra=${others:--}
  gone=""
  for i in "${!user_names[@]}"; do
    if [[ ! -f $1/${user_names[i]} || -L $1/${user_names[i]} ]] || [[ $(cksum <"$1/${user_names[i]}") != "${user_sums[i]}" ]]; then
      gone+="${user_names[i]} "
    fi
  done
  if ((EUID == 0)); then
    [[ -f $1/$foreign_temp && ! -L $1/$foreign_temp && $(stat -c %u "$1/$foreign_temp") == "$foreign_uid" &&
       $(cksum <"$1/$foreign_temp" 2>/dev/null) == "$foreign_sum" ]] || gone+="$foreign_temp(another user's) "
  fi
  for l in "$link_temp" "$link_record"; do
    [[ -L $1/$l && $(readlink "$1/$l") == "$outside" ]] || gone+="$l(link) "
  done
  [[ -d $1/$sub_temp && ! -L $1/$sub_temp && -f $1/$sub_temp/nota.txt &&
     $(cksum <"$1/$sub_temp/nota.txt" 2>/dev/null) == "$sub_sum" ]] || gone+="$sub_temp/(subfolder) "
  [[ $(stat -c '%i %s %.9Y %a' "$outside" 2>/dev/null) == "$outside_id" &&
     $(cksum <"$outside" 2>/dev/null) == "$outside_sum" ]] || gone+="$outside(outside the folder) "
}
# Counts the user's own files gone or changed, and the module's files of
# another mode than they must have, once a trial (`note` empty at its
# start).
count_user_files() {
  if [[ -n $modes && $note != *"WRONG MODES"* ]]; then
    bad_modes=$((bad_modes + 1))
    note+=" WRONG MODES: ${modes% }"
  fi
  [[ -n $gone && $note != *"USER FILES GONE"* ]] || return 0
  user_gone=$((user_gone + 1))
  note+=" USER FILES GONE: ${gone% }"
}
# Counts what the last look found wrong: a pair not whole, the user's own
# files gone or changed, and (unless $1 is "pair") left-over files.
count_folder() {
  case $pair in older/older | new/new | november/november) ;; *) mixed=$((mixed + 1)); note+=" MIXED" ;; esac
  count_user_files
  [[ ${1:-} == pair || $extra == - ]] || { leftover=$((leftover + 1)); note+=" LEFT OVER"; }
}
# Counts what outcome $1 of a program says: a crash or a hang.
count_end() {
  case $1 in
    crash*) crashes=$((crashes + 1)); note+=" CRASH" ;;
    hang) hangs=$((hangs + 1)); note+=" HANG" ;;
  esac
}
# A run on folder $1 that must end well with the new pair and nothing else
# (the folder made whole after a kill); sets `after` to what it found.
next_run() {
  launch run - "$1" 12
  finish run "$run_limit"
  look "$1"
  count_end "$outcome"
  case $outcome in
    # Ended well: its own pair in place (a pair not whole is counted below).
    0) case $pair in older/older | november/november) wrong=$((wrong + 1)); note+=" WRONG PAIR" ;; esac ;;
    crash* | hang) ;;
    *) wrong=$((wrong + 1)); note+=" WRONG STATUS" ;;
  esac
  count_folder
  after="next run: $outcome $pair $extra"
}
# Status-change time (ns) of the earlier of the pair's two files in folder $1.
placed_ns() {
  local l p
  l=$(stat -c %.9Z "$1/Lancamento.xml")
  p=$(stat -c %.9Z "$1/Partida.xml")
  l=${l/./} p=${p/./}
  echo $((10#$l < 10#$p ? 10#$l : 10#$p))
}

# The module's real start-up: a demo installation with the start-up driver
# beside its VELQ.INI.
demo=$work/demo
"$mkdemo_exe" "$demo" >"$work/mkdemo.log" 2>&1 || { echo "the demo installation failed:" >&2; cat "$work/mkdemo.log" >&2; exit 2; }
cp "$startup_exe" "$demo/tcera-startup-run"
startup_real=$(readlink -f "$demo/tcera-startup-run")

# Stop trial $1; 3 when its signal came late (the run had already ended).
stop_trial() {
  local k=$1 folder=$work/trial real=$run_real sig=TERM sync_n="" moment reached sent_us sent_after_us
  ((k % 3)) || sig=INT
  prepare "$folder"
  note=""
  case $((k % 10)) in
    6) when=blocked; launch run - "$folder" 12 block-writing ;;
    8) sync_n=$((1 + (k / 10) % 3)); when=sync$sync_n; launch run - "$folder" 12 "block-folder-sync:$sync_n" ;;
    4) when=fifo; mkfifo "$folder/$fifo_name"; launch run - "$folder" 12 ;;
    7) when=startup; real=$startup_real; in_folder=$demo launch_program run - "$demo/tcera-startup-run" ;;
    *) when=run; launch run - "$folder" 12 ;;
  esac
  start=$(now_ms)
  local waited=0
  case $((k % 10)) in
    0 | 3) when=launch
       sleep_until $((RANDOM % 101)) "$start" ;;
    1 | 5) # Within 100 ms of the temporaries being almost whole, or within
       # 3 ms of the first file being put in place.
       if ((RANDOM % 2)); then
         when=written; await_pair run "$folder" written || waited=1; sleep_until $((RANDOM % 101)) "$(now_ms)"
       else
         when=renamed; await_pair run "$folder" renamed || waited=1; sleep_until $((RANDOM % 4)) "$(now_ms)"
       fi ;;
    6 | 8) await_line run blocked || waited=1; sleep_until $((RANDOM % 101)) "$(now_ms)" ;;
    7) sleep_until $((RANDOM % 1501)) "$start" ;;
    *) sleep_until $((RANDOM * run_ms * scale / 3276800)) "$start" ;;
  esac
  moment=$(($(now_ms) - start))
  if ((waited)); then
    # The moment never came (a run that stands still before it).
    finish run 0
    count_end "$outcome"
    printf '%-6s %5d ms  %-10s %-4s %-8s %s\n' "$k" "$moment" "$when" "$sig" "$outcome" "(its moment never came)$note"
    return 0
  fi
  reached=0
  in_main "$pid" "$real" && reached=1
  # The request's moment, taken before the signal goes: the end is timed from
  # it. Files put in place after the signal (the moment taken again once it
  # went) were put in place after the request; between the two nothing can
  # be told, and the trial is run again.
  sent_us=${EPOCHREALTIME/./}
  if ! alive run || ! kill -"$sig" "$pid" 2>/dev/null; then
    finish run "$run_limit"
    printf '%-6s %5d ms  %-10s %-4s %-8s (the run had ended: late, run again)\n' "$k" "$moment" "$when" "$sig" "$outcome"
    return 3
  fi
  sent_after_us=${EPOCHREALTIME/./}
  finish run "$stop_limit"
  ((ended_by_grace)) && forced=$((forced + 1))
  local end_ms=-
  if [[ -n $ended_us ]]; then
    end_ms=$(((ended_us - sent_us) / 1000))
    ((end_ms <= longest_end)) || longest_end=$end_ms
    if ((ended_by_grace)); then ((end_ms <= longest_grace_end)) || longest_grace_end=$end_ms
    else ((end_ms <= longest_order_end)) || longest_order_end=$end_ms; fi
    if ((end_ms > promise_ms + slack_ms)); then late_end=$((late_end + 1)); note+=" LATE END"; fi
  fi
  look "$folder"
  if ((!reached)) && [[ $outcome != hang ]]; then
    # Before main nothing is promised (the signal's default action, or a
    # shell not yet replaced by the driver): counted apart.
    before_main=$((before_main + 1)); note+=" (before main)"
  elif [[ $outcome == crash* || $outcome == hang ]]; then count_end "$outcome"
  elif [[ $when == startup ]]; then
    # The start-up ends with the stop status, and shows no box.
    if [[ $outcome != 1 ]] || grep -q '^message: ' "$work/run.err"; then wrong=$((wrong + 1)); note+=" WRONG END"; fi
  elif [[ $outcome == 0 ]]; then
    # Success: the new pair in place, and in place before the request.
    local placed
    placed=$(placed_ns "$folder")
    if [[ $pair != new/new ]]; then wrong=$((wrong + 1)); note+=" WRONG STATUS"
    elif ((placed > sent_after_us * 1000)); then lost=$((lost + 1)); note+=" LOST"
    elif ((placed > sent_us * 1000)); then
      printf '%-6s %5d ms  %-10s %-4s end %5s ms  %-8s (put in place as the signal went: run again)\n' "$k" \
        "$moment" "$when" "$sig" "$end_ms" "$outcome"
      return 3
    fi
  elif [[ $outcome == 1 ]]; then
    # The stop status says the run was stopped: not with the new pair in place.
    if [[ $pair == new/new ]]; then wrong=$((wrong + 1)); wrong_pair=$((wrong_pair + 1)); note+=" WRONG STATUS"; fi
  else
    wrong=$((wrong + 1)); note+=" WRONG STATUS"
  fi
  local shown
  shown=$(printf '%-8s %s %s' "$outcome" "$pair" "$extra")
  if [[ $when != startup ]]; then
    if ((ended_by_grace)) && [[ $outcome != hang ]]; then
      # As after a kill at that moment: the pair whole, and a next run
      # makes the folder whole.
      count_folder pair
      next_run "$folder"
      shown+="; $after"
    elif [[ $outcome != hang ]]; then
      count_folder
    fi
  fi
  printf '%-6s %5d ms  %-10s %-4s end %5s ms  %s%s\n' "$k" "$moment" "$when" "$sig" "$end_ms" "$shown" "$note"
  return 0
}

# Kill trial $1; 3 when its kill came late (the run had already ended).
kill_trial() {
  local k=$1 folder=$work/trial moment right_after
  prepare "$folder"
  note=""
  start=$(now_ms)
  case $((k % 4)) in
    0) # The driver kills itself between the two renames.
       when=renames
       launch run - "$folder" 12 kill-between-renames
       finish run "$run_limit"
       if [[ $outcome != "crash(9)" ]]; then
         count_end "$outcome"
         [[ $outcome == crash* || $outcome == hang ]] || { wrong=$((wrong + 1)); note+=" NOT KILLED"; }
       fi ;;
    *) launch run - "$folder" 12
       local waited=0
       case $((k % 4)) in
         1) when=written; await_pair run "$folder" written || waited=1; sleep_until $((RANDOM % 101)) "$(now_ms)" ;;
         2) when=renamed; await_pair run "$folder" renamed || waited=1 ;;
         3) when=run; sleep_until $((RANDOM * run_ms * scale / 3276800)) "$start" ;;
       esac
       if ! alive run || ! kill -KILL "$pid" 2>/dev/null; then
         finish run "$run_limit"
         printf 'kill %-2s %5d ms  %-8s (the run had ended: late, run again)\n' "$k" "$(($(now_ms) - start))" "$when"
         return 3
       fi
       finish run "$run_limit"
       ((waited)) && { hangs=$((hangs + 1)); note+=" HANG (its moment never came)"; } ;;
  esac
  moment=$(($(now_ms) - start))
  # As the kill left it (shown), then as the next run leaves it (counted).
  look "$folder"
  right_after="$pair $extra"
  count_user_files
  next_run "$folder"
  printf 'kill %-2s %5d ms  %-8s killed: %-26s %s%s\n' "$k" "$moment" "$when" "$right_after" "$after" "$note"
  return 0
}

# Whether outcome $1 of a run of user $2 in a folder of mode $3 is an end
# in order: status 0, or, for the second user in the sticky folder, the
# run refused (status 2).
ended_well() { [[ $1 == 0 ]] || [[ $1 == 2 && $2 == 2 && ($3 == 1777 || $3 == 3770) ]]; }

# Race trial $1; 3 when it came late (the November run not killed before
# the December run put its pair in place).
race_trial() {
  local r=$1 folder=$work/trial variant users=same u_dec=- u_nov=- mode="" group="" dec nov j
  variant=$((r % 4))
  if [[ -n $second ]] && ((variant >= 2)); then
    # The two-user trials in turn: a sticky group folder (3770, of the two
    # users' group) and a sticky folder open to all (1777), with both kinds
    # of race in each, and either user in either role; root runs neither.
    j=$(((r / 4) * 2 + variant - 2))
    if (((j + j / 2) % 2)); then mode=1777; else mode=3770 group=$group_id; fi
    u_dec=1 u_nov=1
    if (((j / 4) % 2)); then u_dec=2; else u_nov=2; fi
    users=two:$mode
  fi
  prepare "$folder" "$mode" "$group"
  # In the shared folders the older pair is the first user's: the second
  # user may replace neither file. A run that cannot replace a file there
  # may be refused (status 2), but never leaves one file of each pair.
  [[ -z $mode ]] || chown "$uid1:$gid1" "$folder/Lancamento.xml" "$folder/Partida.xml"
  note=""
  start=$(now_ms)
  launch run "$u_dec" "$folder" 12
  if ((variant % 2 == 0)); then
    when=both
    sleep_until $((RANDOM * run_ms * scale / 3276800)) "$start"
    if ! alive run; then
      finish run 0
      printf 'race %-2s %5d ms  %-4s %-8s december: %s before the November run began (late, run again)\n' "$r" \
        "$(($(now_ms) - start))" "$when" "$users" "$outcome"
      return 3
    fi
    launch other "$u_nov" "$folder" 11
    finish other "$run_limit"
    nov=$outcome
    finish run "$run_limit"
    dec=$outcome
    look "$folder"
    count_end "$dec"
    count_end "$nov"
    { ended_well "$dec" "$u_dec" "$mode" && ended_well "$nov" "$u_nov" "$mode"; } ||
      [[ $dec == crash* || $dec == hang || $nov == crash* || $nov == hang ]] ||
      { wrong=$((wrong + 1)); note+=" WRONG STATUS"; }
    count_folder
    [[ $pair != older/older ]] || { wrong=$((wrong + 1)); note+=" WRONG PAIR"; }
    printf 'race %-2s %5d ms  %-4s %-8s december: %-8s november: %-8s %s %s%s\n' "$r" "$(($(now_ms) - start))" \
      "$when" "$users" "$dec" "$nov" "$pair" "$extra" "$note"
    return 0
  fi
  when=kill
  # Once the December run is past its start (its repair done, its files
  # being written), the November run is killed between its renames.
  if ! await_pair run "$folder" open; then
    finish run 0
    count_end hang
    printf 'race %-2s  December run never wrote: %s\n' "$r" "$note"
    return 0
  fi
  launch other "$u_nov" "$folder" 11 kill-between-renames
  finish other "$run_limit"
  nov=$outcome
  if [[ $nov != 0 ]] && ended_well "$nov" "$u_nov" "$mode"; then
    # Refused in the sticky folder (a file there it may not replace): no
    # rename was made, so none was killed; the December run goes on.
    note+=" (november refused)"
  elif [[ $nov != "crash(9)" ]] || ! alive run || [[ $(state "$folder/Partida.xml" "$sum_old_p" "$sum_p" "$sum_other_p") != older ]]; then
    finish run 0
    printf 'race %-2s %5d ms  %-4s %-8s november: %s (late, run again)\n' "$r" "$(($(now_ms) - start))" \
      "$when" "$users" "$nov"
    return 3
  fi
  finish run "$run_limit"
  dec=$outcome
  look "$folder"
  count_end "$dec"
  ended_well "$dec" "$u_dec" "$mode" || [[ $dec == crash* || $dec == hang ]] || { wrong=$((wrong + 1)); note+=" WRONG STATUS"; }
  # The December run's pair; left-overs of the other user's killed run
  # stay for that user.
  if [[ $users != same ]]; then count_folder pair; else count_folder; fi
  if [[ $dec == 0 ]]; then
    case $pair in older/older | november/november) wrong=$((wrong + 1)); note+=" WRONG PAIR" ;; esac
  fi
  local after_dec="$pair $extra" want=new/new
  # A December run refused leaves the killed run's pair to its repair.
  [[ $dec == 0 ]] || want=november/november
  # The November run's user starts again: the folder as its start leaves it.
  launch other "$u_nov" "$folder" 11 block-writing
  local opened="never blocked"
  if await_line other blocked && alive other; then
    look "$folder"
    opened="$pair"
    case $pair in
      "$want") ;;
      older/older | november/november | new/new) mixed=$((mixed + 1)); note+=" PAIR REPLACED" ;;
      *) mixed=$((mixed + 1)); note+=" MIXED" ;;
    esac
    count_user_files
    kill -KILL "$(<"$work/other.pid")" 2>/dev/null || true
  else
    wrong=$((wrong + 1)); note+=" START FAILED"
  fi
  finish other "$run_limit"
  next_run "$folder"
  printf 'race %-2s %5d ms  %-4s %-8s november: %-8s december: %-3s %s  its user again: %s; %s%s\n' "$r" \
    "$(($(now_ms) - start))" "$when" "$users" "$nov" "$dec" "$after_dec" "$opened" "$after" "$note"
  return 0
}

# Opening trial $1: a run killed between its renames leaves a half pair
# (the new Lancamento.xml in place, the new Partida.xml waiting under its
# temporary name, the record beside them), and the waiting file is then
# damaged: in turn one byte changed with its size and times kept (only its
# content tells), or cut to half. The generation window is then opened on
# the folder (its default folder, ~/XML/, with HOME set for it) twice, each
# time until the run started from it into another folder has begun writing,
# which comes after the window's repair of its folder. The repair must not
# put the damaged file in place, so the folder keeps the half pair; each
# opening must say so (a line on stderr naming both files) while the folder
# holds it; and a run of the folder must then end with status 0, the new
# pair and nothing else.
names_pair() {
  awk -v L='(^|[^.A-Za-z0-9_-])Lancamento[.]xml([^.A-Za-z0-9_-]|[.]([^A-Za-z0-9]|$)|$)' \
      -v P='(^|[^.A-Za-z0-9_-])Partida[.]xml([^.A-Za-z0-9_-]|[.]([^A-Za-z0-9]|$)|$)' \
      '$0 ~ L && $0 ~ P { f = 1 } END { exit !f }' "$1"
}
opening_trial() {
  local k=$1 home=$work/opening folder=$work/opening/XML scratch=$work/opening-run damage waiting="" f size at byte
  local killed i said opened=()
  prepare "$folder"
  note=""
  start=$(now_ms)
  launch run - "$folder" 12 kill-between-renames
  finish run "$run_limit"
  if [[ $outcome != "crash(9)" ]]; then
    count_end "$outcome"
    [[ $outcome == crash* || $outcome == hang ]] || { wrong=$((wrong + 1)); note+=" NOT KILLED"; }
    printf 'open %-2s  the run was not killed between its renames: %s%s\n' "$k" "$outcome" "$note"
    return 0
  fi
  look "$folder"
  killed="$pair $extra"
  for f in "$folder"/.tcera-temp-Partida.xml.*; do
    [[ -f $f && ! -L $f && -O $f ]] && waiting=$f
  done
  if [[ -z $waiting || $pair != new/older ]]; then
    wrong=$((wrong + 1)); note+=" NO HALF PAIR"
    printf 'open %-2s  the kill left no half pair: %s%s\n' "$k" "$killed" "$note"
    return 0
  fi
  size=$(stat -c %s "$waiting")
  if ((k % 2)); then
    damage="a byte changed"
    touch -r "$waiting" "$work/times"
    at=$((size / 2))
    byte=$(dd if="$waiting" bs=1 skip="$at" count=1 2>/dev/null)
    if [[ $byte == x ]]; then byte=y; else byte=x; fi
    printf '%s' "$byte" | dd of="$waiting" bs=1 seek="$at" conv=notrunc 2>/dev/null
    touch -r "$work/times" "$waiting"
  else
    damage="cut to half"
    truncate -s $((size / 2)) "$waiting"
  fi
  for i in 1 2; do
    rm -rf "$scratch"
    mkdir -p "$scratch"
    launch_program run - env HOME="$home" "$run_exe" "$db" "$scratch/" 12 1 block-writing
    if await_line run blocked && alive run; then
      look "$folder"
      said=unsaid
      names_pair "$work/run.err" && said=said
      kill -KILL "$(<"$work/run.pid")" 2>/dev/null || true
      finish run "$run_limit"
      case $pair in
        new/older)
          if [[ $said == unsaid ]]; then
            unsaid=$((unsaid + 1))
            if ((i == 1)); then note+=" HALF PAIR UNSAID"; else note+=" HALF PAIR SAID ONCE"; fi
          fi ;;
        *) [[ $note == *"PAIR AFTER THE OPENING"* ]] || { mixed=$((mixed + 1)); note+=" PAIR AFTER THE OPENING: $pair"; } ;;
      esac
      count_user_files
      opened+=("$pair $said")
    else
      finish run 0
      count_end "$outcome"
      wrong=$((wrong + 1)); note+=" OPENING FAILED"
      opened+=("never began writing: $outcome")
    fi
  done
  next_run "$folder"
  printf 'open %-2s %5d ms  %-14s killed: %-26s opened: %s, again: %s; %s%s\n' "$k" "$(($(now_ms) - start))" \
    "$damage" "$killed" "${opened[0]}" "${opened[1]}" "$after" "$note"
  return 0
}

# Runs trial function $1 for number $2 until it is in time (five tries).
# A moment "anywhere in the run" is drawn from an ever earlier part of it at
# each try (all of it, the first half, ...): runs on a loaded machine take
# longer or shorter than the whole run above.
scale=100
in_time() {
  local tries rc
  for ((tries = 1; tries <= 5; tries++)); do
    scale=$((100 >> (tries - 1)))
    rc=0
    "$1" "$2" || rc=$?
    ((rc == 3)) || return 0
    late=$((late + 1))
  done
  untried=$((untried + 1))
  echo "$1 $2: never in time"
}

printf '%-6s %8s  %-10s %-4s %-12s %-8s %s\n' trial moment when sig "end (after)" outcome "pair, other entries"
for ((k = 1; k <= trials; k++)); do in_time stop_trial "$k"; done
for ((k = 1; k <= kills; k++)); do in_time kill_trial "$k"; done
for ((k = 1; k <= races; k++)); do in_time race_trial "$k"; done
for ((k = 1; k <= openings; k++)); do in_time opening_trial "$k"; done

echo
echo "stop trials: $trials ($before_main sent before main, not counted); kill trials: $kills; race trials: $races" \
  "(with two ordinary users: $([[ -n $second ]] && echo "yes, in 3770 and 1777 folders" || echo "no: not run as root"));" \
  "opening trials: $openings"
((EUID == 0)) || echo "not run as root: no temporary file of another user in the folders"
echo "late, run again:      $late"
echo "ended by the grace period: $forced (not a fault)"
echo "end after a request:  longest $longest_end ms (in order $longest_order_end ms, by the grace period" \
  "$longest_grace_end ms); promised: $promise_ms ms (+$slack_ms ms slack)"
echo "crashes:              $crashes"
echo "hangs:                $hangs"
echo "ends later than promised: $late_end"
echo "lost requests:        $lost"
echo "wrong exit statuses:  $wrong (of them $wrong_pair: the stop status with the new pair in place)"
echo "mixed pairs:          $mixed"
echo "half pairs not said:  $unsaid"
echo "left-over files:      $leftover"
echo "user files gone:      $user_gone (trials where one of them went or changed)"
echo "wrong modes:          $bad_modes (trials with a waiting file or record not 0600, a lock file others may write)"
echo "never in time:        $untried"
total=$((crashes + hangs + late_end + lost + wrong + mixed + unsaid + leftover + user_gone + bad_modes + untried))
((total == 0))
