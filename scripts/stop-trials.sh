#!/usr/bin/env bash
# Stop requests and kills during a large month's generation run, with every
# processor kept busy. Run by hand (not by CI), after scripts/build.sh:
#
#   scripts/stop-trials.sh [--db FILE] [--lines N] [--trials N] [--kills N] [--work DIR] [--build DIR]
#
# Without --db it makes a synthetic accounting database of N month lines
# (default 200000, December) with tcera-bench in the work folder. A whole run
# first gives the new pair and the moments at which each file is put in
# place. Then each stop trial starts a program and sends SIGTERM at a random
# moment. Of every eight: two start the generation driver on a folder
# holding an older pair and stop it in the first 100 ms after launch, two
# within 100 ms of the files being almost whole or 3 ms of the first being
# put in place, one anywhere in the run; one stops a run whose first write
# never returns (a disk that no longer answers), within 100 ms of it; one a
# run whose folder holds a FIFO where a pair record would be (what reads it
# as a record waits for good), anywhere in the run; and one stops the
# module's real start-up (the start-up driver on a demo installation)
# within 1.5 s of its launch, which must end with the stop status and no
# box. Each kill trial sends SIGKILL to a run: the driver kills itself
# between the two renames, within 100 ms of the files being almost whole,
# as the first file is put in place, or anywhere in the run (one each in
# turn); it then starts a new run on the same folder and stops it 1.5 s
# after the pair record it found is gone (what a next run does first has
# been done by then); the folder and that next run's status are judged. --build names the build folder whose
# programs it runs (default build/).
#
# It prints every trial and the counts: crashes, hangs, lost requests (a
# run that ended well with files written after the request), wrong exit
# statuses, mixed pairs and left-over files (all must be 0); exit status 0
# when they are, 1 otherwise. A stop request sent before the program reached
# its main (the signal's default action still applies there) is counted
# apart, not as a crash; a program that was already exiting has been past
# its main. The runs that the grace period ended (the program did not end
# in order in time) are counted too, for information.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

db="" lines=200000 trials=200 kills=12 work="" build=$root/build
while (($#)); do
  case "$1" in
    --db) db=$2; shift 2 ;;
    --lines) lines=$2; shift 2 ;;
    --trials) trials=$2; shift 2 ;;
    --kills) kills=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--db FILE] [--lines N] [--trials N] [--kills N] [--work DIR] [--build DIR]" >&2; exit 64 ;;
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

# Every processor busy, with loops of our own, ended (by their ids) on exit.
busy=()
cleanup() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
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

# The loops are not this shell's children (each is started by a subshell
# that ends at once): a shell with children that never end can block for
# good in a wait of its own, such as the one after a process substitution.
for ((i = 0; i < $(nproc); i++)); do
  busy+=("$( (while :; do :; done) >/dev/null 2>&1 & echo $!)")
done
echo "$(nproc) processors kept busy"

now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }

# Starts the program "$@" (in the work folder, or in $in_folder when set):
# `pid` is the program's; a subshell of its own waits for it and writes its
# exit status to $work/status (this shell never waits for it: its busy
# loops would keep such a wait from returning when the status went astray).
launch_program() {
  rm -f "$work/status" "$work/pid"
  (
    trap - INT TERM HUP  # the program starts with the signals' usual effect
    cd "${in_folder:-$work}"
    "$@" >"$work/trial.out" 2>"$work/trial.err" &
    echo $! >"$work/pid.new"
    mv "$work/pid.new" "$work/pid"
    status=0
    wait $! || status=$?
    echo "$status" >"$work/status.new"
    mv "$work/status.new" "$work/status"
  ) 2>/dev/null &
  until [[ -e $work/pid ]]; do sleep 0.001; done
  pid=$(<"$work/pid")
}
# Starts the generation driver on folder $1 ($2: its STOP argument).
launch() { launch_program "$run_exe" "$db" "$1/" 12 1 ${2:+"$2"}; }
# Whether the driver started last still runs.
alive() { [[ ! -e $work/status ]]; }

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

# A folder with the older pair, and a marker older than anything a run writes.
prepare() {
  rm -rf "$1"
  mkdir -p "$1"
  printf '%s\n' "$old_l" >"$1/Lancamento.xml"
  printf '%s\n' "$old_p" >"$1/Partida.xml"
  touch -d '-1 minute' "$1/Lancamento.xml" "$1/Partida.xml"
  touch "$work/marker"
}

# The reference run: the new pair, and when each file was put in place.
ref=$work/reference
prepare "$ref"
start=$(now_ms)
launch "$ref"
t_l=-1 t_p=-1
while alive; do
  if ((t_l < 0)) && [[ $ref/Lancamento.xml -nt $work/marker ]]; then t_l=$(($(now_ms) - start)); fi
  if ((t_p < 0)) && [[ $ref/Partida.xml -nt $work/marker ]]; then t_p=$(($(now_ms) - start)); fi
done
status=$(<"$work/status")
run_ms=$(($(now_ms) - start))
# Put in place just before the run ended, faster than the look above.
if ((t_l < 0)) && [[ $ref/Lancamento.xml -nt $work/marker ]]; then t_l=$run_ms; fi
if ((t_p < 0)) && [[ $ref/Partida.xml -nt $work/marker ]]; then t_p=$run_ms; fi
if ((status != 0)) || ((t_l < 0)) || ((t_p < 0)); then
  echo "the reference run failed (status $status, files in place at $t_l and $t_p ms):" >&2
  cat "$work/trial.err" >&2
  exit 2
fi
sum_l=$(cksum <"$ref/Lancamento.xml")
sum_p=$(cksum <"$ref/Partida.xml")
sum_old_l=$(printf '%s\n' "$old_l" | cksum)
sum_old_p=$(printf '%s\n' "$old_p" | cksum)
echo "whole run $run_ms ms; Lancamento.xml in place at $t_l ms, Partida.xml at $t_p ms"

pair_bytes=$(($(stat -c %s "$ref/Lancamento.xml") + $(stat -c %s "$ref/Partida.xml")))

# Waits, while process $1 runs, for the moment the pair is about to be put in
# place in folder $2: with $3 = "written", until the files the run has open
# there (its temporaries, named or not) hold 99% of the new pair's bytes;
# with $3 = "renamed", until the first of the two files has been put in place.
await_pair() {
  local total n line fds
  while alive; do
    if [[ $3 == renamed ]]; then
      [[ $2/Lancamento.xml -nt $work/marker || $2/Partida.xml -nt $work/marker ]] && return
    else
      fds=()
      while read -r line; do
        [[ $line == *" -> '$2/"* ]] && { line=${line%%\' -> *}; fds+=("${line#\'}"); }
      done < <(stat -c %N "/proc/$1/fd/"* 2>/dev/null)
      total=0
      if ((${#fds[@]})); then
        while read -r n; do total=$((total + n)); done < <(stat -L -c %s "${fds[@]}" 2>/dev/null)
      fi
      ((total * 100 >= pair_bytes * 99)) && return
    fi
    sleep 0.002
  done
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
  else echo broken; fi
}

crashes=0 hangs=0 lost=0 wrong=0 mixed=0 leftover=0 before_main=0 wrong_pair=0 ended_before=0 forced=0
# The FIFO a trial plants where a pair record would be: the trial's own, not
# a left-over of the run.
fifo_name=.tcera-pair-fifo00
# Looks at folder $1: pair (the state of each file), extra (any other entry).
look() {
  local sl sp others
  sl=$(state "$1/Lancamento.xml" "$sum_old_l" "$sum_l")
  sp=$(state "$1/Partida.xml" "$sum_old_p" "$sum_p")
  others=$(cd "$1" && ls -A | grep -vx -e Lancamento.xml -e Partida.xml -e "$fifo_name" | tr '\n' ' ' || true)
  pair="$sl/$sp"
  extra=${others:--}
}
# Counts what the last look found wrong: a mixed pair, left-over files.
count_folder() {
  case $pair in older/older | new/new) ;; *) mixed=$((mixed + 1)) ;; esac
  [[ $extra == - ]] || leftover=$((leftover + 1))
}

# Waits up to 120 s for the program started last (process $1); sets outcome
# to its exit status, "crash(N)" (ended by signal N) or "hang" (killed then).
# A program the grace period ended says so on stderr: counted in `forced`.
finish() {
  local deadline=$(($(now_ms) + 120000)) status
  while alive && (($(now_ms) < deadline)); do sleep 0.01; done
  if alive; then
    kill -KILL "$1" 2>/dev/null || true
    until ! alive; do sleep 0.01; done
    outcome=hang
    return
  fi
  status=$(<"$work/status")
  if ((status > 128)); then outcome="crash($((status - 128)))"; else outcome=$status; fi
  if grep -q "of the stop request: ended with status" "$work/trial.err" 2>/dev/null; then forced=$((forced + 1)); fi
}

# Waits, while the program runs, until its standard output holds line $1.
await_line() {
  while alive; do
    grep -qx "$1" "$work/trial.out" 2>/dev/null && return
    sleep 0.002
  done
}

# The module's real start-up: a demo installation with the start-up driver
# beside its VELQ.INI.
demo=$work/demo
"$mkdemo_exe" "$demo" >"$work/mkdemo.log" 2>&1 || { echo "the demo installation failed:" >&2; cat "$work/mkdemo.log" >&2; exit 2; }
cp "$startup_exe" "$demo/tcera-startup-run"
startup_real=$(readlink -f "$demo/tcera-startup-run")

printf '%-6s %8s  %-10s %-8s %-13s %s\n' trial moment when outcome pair "other entries"
for ((k = 1; k <= trials; k++)); do
  folder=$work/trial
  prepare "$folder"
  real=$run_real
  case $((k % 8)) in
    6) when=blocked; launch "$folder" block-writing ;;
    4) when=fifo; mkfifo "$folder/$fifo_name"; launch "$folder" ;;
    7) when=startup; real=$startup_real; in_folder=$demo launch_program "$demo/tcera-startup-run" ;;
    *) launch "$folder" ;;
  esac
  start=$(now_ms)
  case $((k % 8)) in
    0 | 3) when=launch
       sleep_until $((RANDOM % 101)) "$start" ;;
    1 | 5) # Within 100 ms of the temporaries being almost whole, or within
       # 3 ms of the first file being put in place.
       if ((RANDOM % 2)); then when=written; await_pair "$pid" "$folder" written; sleep_until $((RANDOM % 101)) "$(now_ms)"
       else when=renamed; await_pair "$pid" "$folder" renamed; sleep_until $((RANDOM % 4)) "$(now_ms)"; fi ;;
    6) await_line blocked; sleep_until $((RANDOM % 101)) "$(now_ms)" ;;
    7) sleep_until $((RANDOM % 1501)) "$start" ;;
    *) [[ $when == fifo ]] || when=run
       sleep_until $((RANDOM * run_ms / 32768)) "$start" ;;
  esac
  moment=$(($(now_ms) - start))
  reached=0
  in_main "$pid" "$real" && reached=1
  # Files written after this were written after the request.
  touch "$work/sent"
  if ! alive || ! kill -TERM "$pid" 2>/dev/null; then
    finish "$pid"
    ended_before=$((ended_before + 1))
    printf '%-6s %5d ms  %-10s %-8s (the run had ended: not counted)\n' "$k" "$moment" "$when" "$outcome"
    continue
  fi
  finish "$pid"
  look "$folder"
  count_folder
  note=""
  if ((!reached)) && [[ $outcome != hang ]]; then
    # Before main nothing is promised (the signal's default action, or a
    # shell not yet replaced by the driver): counted apart.
    before_main=$((before_main + 1)); note="(before main)"
  elif [[ $outcome == crash* ]]; then crashes=$((crashes + 1)); note="CRASH"
  elif [[ $outcome == hang ]]; then hangs=$((hangs + 1)); note="HANG"
  elif [[ $when == startup ]]; then
    # The start-up ends with the stop status, and shows no box.
    if [[ $outcome != 1 ]] || grep -q '^message: ' "$work/trial.err"; then wrong=$((wrong + 1)); note="WRONG END"; fi
  elif [[ $outcome == 0 ]]; then
    # Success: the new pair in place, with nothing written after the request.
    if [[ $folder/Partida.xml -nt $work/sent || $folder/Lancamento.xml -nt $work/sent ]]; then
      lost=$((lost + 1)); note="LOST"
    elif [[ $pair != new/new ]]; then wrong=$((wrong + 1)); note="WRONG STATUS"; fi
  elif [[ $outcome == 1 ]]; then
    # The stop status says the run was stopped: not with the new pair in place.
    if [[ $pair == new/new ]]; then wrong=$((wrong + 1)); wrong_pair=$((wrong_pair + 1)); note="WRONG STATUS"; fi
  else
    wrong=$((wrong + 1)); note="WRONG STATUS"
  fi
  printf '%-6s %5d ms  %-10s %-8s %-13s %s %s\n' "$k" "$moment" "$when" "$outcome" "$pair" "$extra" "$note"
done

for ((k = 1; k <= kills; k++)); do
  folder=$work/trial
  prepare "$folder"
  start=$(now_ms)
  case $((k % 4)) in
    0) # The driver kills itself between the two renames.
       when=renames
       launch "$folder" kill-between-renames
       until ! alive; do sleep 0.01; done ;;
    *) launch "$folder"
       case $((k % 4)) in
         1) when=written; await_pair "$pid" "$folder" written; sleep_until $((RANDOM % 101)) "$(now_ms)" ;;
         2) when=renamed; await_pair "$pid" "$folder" renamed ;;
         3) when=run; sleep_until $((RANDOM * run_ms / 32768)) "$start" ;;
       esac
       kill -KILL "$pid" 2>/dev/null || true
       until ! alive; do sleep 0.01; done ;;
  esac
  moment=$(($(now_ms) - start))
  # As the kill left it (shown), then as the next run sees it (counted).
  look "$folder"
  right_after="$pair $extra"
  launch "$folder"
  # Stopped once it has made the folder whole (its first step after the
  # click: the record gone), or 1.5 s after the click when there was none.
  await_line started
  deadline=$(($(now_ms) + 60000))
  while alive && (($(now_ms) < deadline)) && compgen -G "$folder/.tcera-pair-*" >/dev/null; do sleep 0.01; done
  sleep 1.5
  kill -TERM "$pid" 2>/dev/null || true
  finish "$pid"
  note=""
  case $outcome in
    crash*) crashes=$((crashes + 1)); note="CRASH" ;;
    hang) hangs=$((hangs + 1)); note="HANG" ;;
    0 | 1) ;;
    # The next run failed (it could not make the folder whole, say).
    *) wrong=$((wrong + 1)); note="WRONG STATUS" ;;
  esac
  look "$folder"
  count_folder
  printf 'kill %-2s %5d ms  %-8s killed: %-26s next run: %-8s %-13s %s %s\n' "$k" "$moment" "$when" "$right_after" \
    "$outcome" "$pair" "$extra" "$note"
done

echo
echo "stop trials: $trials (not counted: $before_main sent before main, $ended_before after the run had ended);" \
  "kill trials: $kills"
echo "ended by the grace period: $forced (not a fault)"
echo "crashes:              $crashes"
echo "hangs:                $hangs"
echo "lost requests:        $lost"
echo "wrong exit statuses:  $wrong (of them $wrong_pair: the stop status with the new pair in place)"
echo "mixed pairs:          $mixed"
echo "left-over files:      $leftover"
total=$((crashes + hangs + lost + wrong + mixed + leftover))
((total == 0))
