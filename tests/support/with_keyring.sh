#!/bin/sh
# Runs a command against a Secret Service of its own: a private D-Bus
# session with gnome-keyring-daemon and a fresh login keyring, unlocked,
# under a throwaway home directory that is removed afterwards. Nothing of the
# user's own session or keyring is reached: the command sees no display, and
# the keyring daemon's prompts have nowhere to show, so a locked keyring
# refuses at once.
#   with_keyring.sh COMMAND [ARGUMENT...]
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/corvane-keyring.XXXXXX")
# The keyring daemon ends when its bus does, and may still be writing its
# files for a moment after the command: the removal tries again, a bounded
# number of times, and never changes the command's status.
cleanup() {
    set +e
    tries=0
    until rm -rf "$home" 2>/dev/null || [ "$tries" -ge 50 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
}
trap cleanup EXIT
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/run"
chmod 700 "$home/run"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
# The login keyring's password only unlocks this throwaway keyring.
status=0
dbus-run-session -- sh -c '
    printf %s corvane-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"' with-keyring "$@" || status=$?
exit $status
