#!/usr/bin/env bash
# Sets everything up and runs the whole test suite against the local server stack.
#   scripts/test.sh               release build in build/
#   scripts/test.sh --sanitize    AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
[ "${CI:-}" = "true" ] && cmake_args+=(-DCORVANE_WERROR=ON)

scripts/setup.sh
cmake -S . -B "$build" -G Ninja "${cmake_args[@]}"
cmake --build "$build"

# The integration tests talk to real servers on loopback; never to the
# machine's own resolver.
scripts/stack/start.sh
trap 'scripts/stack/stop.sh' EXIT
# shellcheck disable=SC1091
set -a; . "${CORVANE_STACK_DIR:-/tmp/corvane-stack}/stack.env"; set +a

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
