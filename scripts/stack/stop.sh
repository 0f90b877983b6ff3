#!/usr/bin/env bash
# Stops the servers that start.sh started in $CORVANE_STACK_DIR, by the pid
# files in that directory only, and then whatever is left in the sessions
# those servers lead (the nnrpd that serves an open reader connection is
# innd's or nnrpd's child and outlives its parent). Leaves the directory (and
# its logs) in place.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

D=$STACK_DIR
[ -d "$D" ] || exit 0

# The daemons' sessions, taken while the daemons still lead them.
sessions=()
note_session() {
  local sid
  if sid=$(led_session "$1" "$2"); then
    sessions+=("$sid")
  fi
}
note_session "$D/run/nnrpd-auth.pid" nnrpd
note_session "$D/run/nnrpd-idle.pid" nnrpd
note_session "$D/run/nnrpd-tls.pid" nnrpd
for name in expired other-name self-signed; do
  note_session "$D/run/s_server-$name.pid" openssl
done
note_session "$NEWS_DIR/run/innd.pid" innd
note_session "$D/postfix/queue/pid/master.pid" master
note_session "$D/mail/run/master.pid" dovecot
note_session "$D/run/xinetd.pid" xinetd
note_session "$D/run/dnsmasq.pid" dnsmasq

# All at once: Dovecot and innd each take about a second to go.
stop_pidfile "$D/run/nnrpd-auth.pid" nnrpd &
stop_pidfile "$D/run/nnrpd-idle.pid" nnrpd &
stop_pidfile "$D/run/nnrpd-tls.pid" nnrpd &
for name in expired other-name self-signed; do
  stop_pidfile "$D/run/s_server-$name.pid" openssl &
done
(
  # ctlinnd shuts innd down in about a second where SIGTERM takes twenty.
  if pid_of "$NEWS_DIR/run/innd.pid" innd >/dev/null; then
    timeout 5 "$INNBIN/ctlinnd" -s -t 3 shutdown "stack stopped" || true
  fi
  stop_pidfile "$NEWS_DIR/run/innd.pid" innd
) &
stop_pidfile "$D/postfix/queue/pid/master.pid" master &
stop_pidfile "$D/mail/run/master.pid" dovecot &
stop_pidfile "$D/run/xinetd.pid" xinetd &
stop_pidfile "$D/run/dnsmasq.pid" dnsmasq &
wait
for sid in "${sessions[@]}"; do
  stop_session "$sid" &
done
wait
# Last, so the others' parting messages are logged.
if pid_of "$D/run/syslogd.pid" busybox >/dev/null; then
  stop_pidfile "$D/run/syslogd.pid" busybox
  # busybox leaves its socket behind.
  [ -S /dev/log ] && rm -f /dev/log
fi
[ -f "$D/stack.env" ] && : > "$D/stack.env"
exit 0
