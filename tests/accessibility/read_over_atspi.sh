#!/usr/bin/env bash
# A screen reader's view of Corvane: the program runs under an X server of its
# own, on a private session bus with the accessibility bus, against the local
# stack's news server; a user opens the first group and its first article by
# keys, and read_over_atspi.py reads the selected list row and the article's
# first lines through AT-SPI.
#   read_over_atspi.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${CORVANE_STACK:-}" ]; then
  echo "the local server stack is not running (scripts/stack/start.sh)" >&2
  exit 1
fi
for tool in Xvfb xdotool dbus-run-session /usr/bin/python3; do
  command -v "$tool" > /dev/null || { echo "$tool is needed (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/corvane"
printf 'alt.test.corvane Y 0\r\n' > "$work/data/corvane/NEWS.INI"
printf 'nntp-host=%s\r\nuser=reader\r\nsite=test.lan\r\n' "$CORVANE_NNTP_HOST" > "$work/data/corvane/NEWS.PRM"

export CORVANE_PROGRAM=$program CORVANE_WORK=$work CORVANE_HERE=$here
exec dbus-run-session -- bash -c '
  set -euo pipefail
  Xvfb -displayfd 4 -nolisten tcp -screen 0 1024x768x24 4> "$CORVANE_WORK/display" > /dev/null 2>&1 &
  xvfb=$!
  trap "kill $xvfb 2>/dev/null" EXIT
  for _ in $(seq 200); do
    [ -s "$CORVANE_WORK/display" ] && break
    sleep 0.1
  done
  [ -s "$CORVANE_WORK/display" ] || { echo "Xvfb gave no display" >&2; exit 1; }
  export DISPLAY=:$(head -n 1 "$CORVANE_WORK/display")
  # Qt speaks AT-SPI only when asked for it or when a screen reader runs.
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
  # The leak check of a sanitizer build would count what libdbus and
  # fontconfig keep to the end; this test is about what a reader hears.
  export ASAN_OPTIONS=detect_leaks=0
  HOME=$CORVANE_WORK XDG_DATA_HOME=$CORVANE_WORK/data EXCELAN=$CORVANE_EXCELAN \
    "$CORVANE_PROGRAM" > "$CORVANE_WORK/program.log" 2>&1 &
  program=$!
  trap "kill $program $xvfb 2>/dev/null" EXIT
  press() { # key to the visible window named $1
    local id
    id=$(timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n 1)
    [ -n "$id" ] || { echo "no window named $1" >&2; return 1; }
    xdotool windowfocus --sync "$id" key --clearmodifiers "$2"
  }
  press "^Corvane$" Return        # the About box
  sleep 1
  press "^Corvane" Return         # open the group (the group list has the focus)
  sleep 2
  press "^Corvane" Return         # open the first article
  # The system Python: the AT-SPI bindings are a Debian package.
  /usr/bin/python3 "$CORVANE_HERE/read_over_atspi.py"
'
