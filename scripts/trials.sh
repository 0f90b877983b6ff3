#!/usr/bin/env bash
# The crash and cut trials at their full count (100 runs of each kind by
# default) with a report table: kind, runs, killed (or cut) mid-operation,
# failures, seed, what was checked. CI runs the same tests with 10 runs each
# (ctest -L trials).
#   scripts/trials.sh [RUNS]     CORVANE_TRIALS_SEED=N repeats a seed
# Needs a build in build/ and, for the fetch, secrets and cut trials, the
# running stack.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-100}
report=$(mktemp)
trap 'rm -f "$report"' EXIT
stack_env=${CORVANE_STACK_DIR:-/tmp/corvane-stack}/stack.env
# shellcheck disable=SC1090
[ -f "$stack_env" ] && { set -a; . "$stack_env"; set +a; }
status=0
CORVANE_TRIALS_RUNS=$runs CORVANE_TRIALS_REPORT=$report \
  ctest --test-dir build -L trials --output-on-failure --timeout 3600 || status=$?
printf '\n%-36s %5s %7s %9s %11s  %s\n' trial runs killed failures seed checked
while IFS=$'\t' read -r kind n killed failures seed checked; do
  printf '%-36s %5s %7s %9s %11s  %s\n' "$kind" "$n" "$killed" "$failures" "$seed" "$checked"
done < "$report"
exit "$status"
