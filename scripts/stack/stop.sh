#!/usr/bin/env bash
# Stops the servers that start.sh started in $CORVANE_STACK_DIR, by the pid
# files in that directory only. Leaves the directory (and its logs) in place.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

D=$STACK_DIR
[ -d "$D" ] || exit 0
N=$D/news

# INN: the reader daemon on 127.0.0.2, then innd. ctlinnd shuts innd down in
# about a second where SIGTERM takes twenty.
stop_pidfile "$D/run/nnrpd-auth.pid" nnrpd
if pid_of "$N/run/innd.pid" innd >/dev/null; then
  INNCONF=$N/etc/inn.conf timeout 5 "$INNBIN/ctlinnd" -s -t 3 shutdown "stack stopped" || true
fi
stop_pidfile "$N/run/innd.pid" innd
stop_pidfile "$D/postfix/queue/pid/master.pid" master
stop_pidfile "$D/mail/run/master.pid" dovecot
stop_pidfile "$D/run/xinetd.pid" xinetd
stop_pidfile "$D/run/dnsmasq.pid" dnsmasq
stop_pidfile "$D/run/syslogd.pid" busybox
[ -f "$D/stack.env" ] && : > "$D/stack.env"
exit 0
