#!/usr/bin/env bash
# Placeholder until the server stack lands: writes an empty environment file.
set -euo pipefail
dir=${CORVANE_STACK_DIR:-/tmp/corvane-stack}
mkdir -p "$dir"
: > "$dir/stack.env"
