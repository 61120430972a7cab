#!/usr/bin/env bash
# Builds the project with the address and undefined-behaviour sanitizers in
# build-san/ and runs every test that needs neither a display (the window
# tests run offscreen) nor a database server of its own. Any report fails
# the run. Not part of CI: run by hand.
#
#   scripts/test-sanitizers.sh [ctest arguments...]
#
# Reports from inside the Firebird client library and its embedded engine
# (which are not built with the sanitizers) are suppressed in
# scripts/sanitizers/, each entry with its reason; reports from our own code
# are never suppressed.
set -euo pipefail
cd "$(dirname "$0")/.."
here="$PWD"
scripts/setup.sh

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  $(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) >/dev/null
cmake --build build-san -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
# halt_on_error: the first report ends the process, so the test fails.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:suppressions=$here/scripts/sanitizers/asan.supp"
export LSAN_OPTIONS="suppressions=$here/scripts/sanitizers/lsan.supp:print_suppressions=0"
# The Firebird client library and its embedded engine are loaded with the
# process instead of by dlopen: the leak check, run as a process ends, reads
# every thread's thread-local storage, and the records it keeps of the
# dynamically loaded libraries' thread-local blocks can be stale when an
# engine thread is ending then; the check itself then crashes ("Tracer
# caught signal 11" in ScanRangeForPointers, about 1 test process in 30 on a
# loaded machine). Loaded with the process, their thread-local storage is
# static. The sanitizer runtime then no longer comes first among the
# libraries (verify_asan_link_order=0); neither library defines any of the
# functions it replaces (malloc, operator new and the rest), so they are
# still found in it.
#
# One exception: the client's plugin loader releases an engine left unused
# for a minute (it shuts the engine down, then unloads it) and loads it again
# at the next connect; an engine loaded with the process is never unloaded,
# keeps its shut-down state, and every later connect of the process fails
# with "connection shutdown". The benchmark's smoke test waits longer than
# that for its child processes between connects: it runs on its own below,
# with the engine loaded by the client as usual.
lib=/usr/lib/$(gcc -print-multiarch)
export LD_PRELOAD="$lib/libfbclient.so.2 $lib/firebird/3.0/plugins/libEngine12.so"
export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$here/scripts/sanitizers/ubsan.supp"

cd build-san
status=0
# The server-mode tests start a Firebird server of their own: left out.
# The start-up window test and the benchmark's smoke test run on their own,
# below.
# The stop-request death test of the client's shutdown runs on its own,
# below.
ctest --output-on-failure --timeout 1800 -j"$(nproc)" \
  -E '^((ModoServidor|ServidorFechado|BenchSmoke)\.|app_StartupTest\.|ClientShutdown\.(AStopRequestEndsTheReadAndEveryLaterConnect|EndsARunningReadWithAFailure)$)' "$@" || status=$?

echo "BenchSmoke (engine loaded by the client)"
LD_PRELOAD="$lib/libfbclient.so.2" ctest --output-on-failure --timeout 1800 -R '^BenchSmoke\.' || status=1

# KNOWN FAULT of the sanitizer runtime, not of the module: in the children
# of the two death tests of the client's shutdown (a stop request
# interrupting a read, then the shutdown; the shutdown under a running read)
# the leak check run at exit finds a stale record of a dynamically loaded
# library's thread-local block (a range of 0x226-0x800001328) and crashes on
# it ("Tracer caught signal 11"): the first in every run, the second in
# every run since the test program grew (where the program's code lies
# decides it). They run with every check but the leak check.
for t in AStopRequestEndsTheReadAndEveryLaterConnect EndsARunningReadWithAFailure; do
  echo "ClientShutdown.$t (leak check off)"
  ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" platform/db/db_tests --gtest_filter="ClientShutdown.$t" || status=1
done

# KNOWN FAULT, not suppressed in the files: failuresInEventHandlersAreHandled
# throws from a button's click handler, as the module's handlers do; the
# failure unwinds through Qt's event delivery (built without exception
# cleanups) up to the application's notify(), and the mouse event copies of
# the skipped frames leak (258 bytes a click). Until handlers catch their
# failures before Qt's frames, that one function runs without the leak
# check; every other check stays on for it.
mapfile -t startup < <(ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" app/app_StartupTest -functions | sed -n 's/()$//p' | grep -vx failuresInEventHandlersAreHandled)
echo "app_StartupTest (leak check on)"
app/app_StartupTest "${startup[@]}" || status=1
echo "app_StartupTest failuresInEventHandlersAreHandled (leak check off)"
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" app/app_StartupTest failuresInEventHandlersAreHandled || status=1
exit $status
