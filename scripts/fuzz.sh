#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan + fuzzer) and runs each
# for a bounded time, starting from its committed corpus.
#   scripts/fuzz.sh [SECONDS]    default 60 per target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B fuzz-build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_GUI=OFF -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF -DCORVANE_FUZZ=ON -DCORVANE_SANITIZE=ON
cmake --build fuzz-build
status=0
for target in $(find fuzz-build/fuzz -maxdepth 2 -type f -name 'fuzz_*' -perm -u+x | sort); do
  name=$(basename "$target")
  work=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
  echo "== $name for ${seconds}s"
  log=$(mktemp)
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work" >"$log" 2>&1; then
    status=1
  fi
  # The coverage at the start and at the end (a long recommended dictionary
  # pushes them out of the tail), then the tail with the final stats or the
  # crash report.
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log" || true
  tail -15 "$log"
  rm -rf "$work" "$log"
done
exit $status
