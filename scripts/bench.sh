#!/usr/bin/env bash
# Builds a release tree and runs every benchmark, printing its figures; a
# failed benchmark is named and the others still run (exit status 1 then).
# The scan benchmark reads group test.big from the local server stack, which
# is started here when it is not already up (stop it with scripts/stack/stop.sh).
#   scripts/bench.sh [NAME-PATTERN]     e.g. scripts/bench.sh news
set -euo pipefail
cd "$(dirname "$0")/.."
pattern=${1:-}
build=${CORVANE_BENCH_BUILD_DIR:-build-bench}

scripts/setup.sh --bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=ON -DCORVANE_BENCH=ON > /dev/null
cmake --build "$build"

stack_dir=${CORVANE_STACK_DIR:-/tmp/corvane-stack}
if ! { [ -f "$stack_dir/stack.env" ] && ss -Hltn '( sport = :119 )' | grep -q '127.0.0.1:119'; }; then
  scripts/stack/start.sh
fi
set -a
# shellcheck disable=SC1091
. "$stack_dir/stack.env"
set +a
export EXCELAN=$CORVANE_EXCELAN QT_QPA_PLATFORM=offscreen

# A benchmark fails when it exits with an error or one of its runs reported
# one (Google Benchmark prints "ERROR OCCURRED" and still exits 0); the rest
# run on, and the failed ones are named at the end.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
failed=()
for program in $(find "$build/bench" -type f -perm -u+x ! -name '*.so' | sort); do
  name=$(basename "$program")
  case "$name" in *"$pattern"*) ;; *) continue ;; esac
  echo "== $name"
  status=0
  "$program" 2>&1 | tee "$output" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "== $name FAILED (exit status $status)"
    failed+=("$name")
  elif grep -q 'ERROR OCCURRED' "$output"; then
    echo "== $name FAILED (a benchmark reported an error)"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed benchmarks: ${failed[*]}"
  exit 1
fi
