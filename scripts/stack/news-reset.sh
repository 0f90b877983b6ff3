#!/usr/bin/env bash
# Returns INN to the state start.sh seeded: every article posted or cancelled
# since is gone, article numbers start again where the seed left them. Takes
# well under a second. Run as root; clients connected to the news server lose
# their connection's view of the spool, so reset between tests, not during one.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

[ -d "$NEWS_DIR/seeded" ] || { echo "stack: no seeded news state in $NEWS_DIR" >&2; exit 1; }
# The old spool is thrown away, so there is nothing for a clean shutdown to save.
stop_pidfile "$STACK_DIR/run/nnrpd-auth.pid" nnrpd KILL &
stop_pidfile "$STACK_DIR/run/nnrpd-idle.pid" nnrpd KILL &
stop_pidfile "$STACK_DIR/run/nnrpd-tls.pid" nnrpd KILL &
stop_pidfile "$NEWS_DIR/run/innd.pid" innd KILL
wait
news_restore
innd_start
nnrpd_auth_start
nnrpd_idle_start
nnrpd_tls_start
wait_for "${NEWS_PROBES[@]}"
