#!/usr/bin/env bash
# Sets up, builds and starts Corvane.
#
#   scripts/run.sh               against the configured news server, or, when none is
#                                configured, against the local server stack (started here)
#   scripts/run.sh HOST          against the news server HOST
#
# Without a display Corvane runs under Xvfb: the script answers the start-up boxes,
# writes a screenshot of the window ($CORVANE_SCREENSHOT, default build/corvane-screenshot.png)
# and ends the program. CORVANE_BUILD_DIR picks the build directory (default build/).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$root/build}
host=${1:-}

say() { printf 'run: %s\n' "$*"; }

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" --target corvane
program=$build/src/corvane

# A news host is configured when the environment or the user's settings file names one.
news_host_configured() {
  # Only lower-case names are settings; MAILDIR and the like belong to other programs.
  env | grep -qE '^nntp-host=.+' && return 0
  local maildir
  maildir=$(env | sed -n 's/^maildir=//p' | head -n 1)
  [ -n "$maildir" ] || maildir=${XDG_DATA_HOME:-$HOME/.local/share}/corvane/
  for file in "${maildir%/}/NEWS.PRM" "$build/src/NEWS.PRM"; do
    [ -f "$file" ] && grep -qiE '^[[:space:]]*nntp-host[[:space:]]*=[[:space:]]*[^[:space:]]' "$file" && return 0
  done
  return 1
}

args=()
if [ -n "$host" ]; then
  args=("$host")
  say "connecting to the news server $host"
elif news_host_configured; then
  say "connecting to the configured news server"
else
  stack_dir=${CORVANE_STACK_DIR:-/tmp/corvane-stack}
  # A stack that is already up (the tests may have started it) is used as it is.
  if [ -f "$stack_dir/stack.env" ] && ss -Hltn '( sport = :119 )' | grep -q '127.0.0.1:119'; then
    say "using the local server stack already running in $stack_dir"
  else
    say "no news server configured: starting the local server stack"
    "$root/scripts/stack/start.sh"
    say "the stack keeps running after Corvane ends; stop it with scripts/stack/stop.sh"
  fi
  set -a
  # shellcheck disable=SC1091
  . "$stack_dir/stack.env"
  set +a
  export EXCELAN=$CORVANE_EXCELAN
  # The demo keeps its own settings and read state, away from the user's.
  demo=$build/demo-maildir
  mkdir -p "$demo"
  args=("-maildir=$demo/" "-nntp-host=$CORVANE_NNTP_HOST" "-smtp-host=$CORVANE_SMTP_HOST"
    "-pop-host=$CORVANE_POP_HOST" "-pop-username=$CORVANE_POP_USER"
    "-user=$CORVANE_POP_USER" "-site=$CORVANE_MAIL_DOMAIN" "-fullname=Corvane Demo"
    "-dns-host=$CORVANE_DNS" "-time-host=$CORVANE_TIME_HOST" "-domain=$CORVANE_DOMAIN")
  say "news $CORVANE_NNTP_HOST, mail $CORVANE_SMTP_HOST/$CORVANE_POP_HOST, settings in $demo/"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "${args[@]}"
fi

shot=${CORVANE_SCREENSHOT:-$build/corvane-screenshot.png}
say "no display: running Corvane under Xvfb; the screenshot goes to $shot"
export CORVANE_PROGRAM=$program CORVANE_SHOT=$shot
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  "$CORVANE_PROGRAM" "$@" &
  pid=$!
  # Answer the boxes of the start-up (About, and Setup on a first run) with Return.
  # No window manager runs here, so the focus is given to each box directly.
  answer() {
    for ((i = 0; i < $2; i++)); do
      id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
      if [ -n "$id" ]; then
        xdotool windowfocus --sync "$id" key --clearmodifiers Return
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || return 1
      sleep 0.1
    done
    return 1
  }
  answer "Corvane" 150 || echo "run: the About box did not show" >&2
  answer "Corvane Setup" 20 || true
  sleep 2
  import -window root "$CORVANE_SHOT"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  exit 0
' corvane "${args[@]}"
say "screenshot written to $shot"
