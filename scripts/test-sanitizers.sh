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
# detect_leaks stays on; the engine's own leaks are in the suppressions.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:suppressions=$here/scripts/sanitizers/asan.supp"
export LSAN_OPTIONS="suppressions=$here/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$here/scripts/sanitizers/ubsan.supp"

# The server-mode tests start a Firebird server of their own: left out.
cd build-san
ctest --output-on-failure --timeout 1800 -j"$(nproc)" -E '^ModoServidor\.' "$@"
