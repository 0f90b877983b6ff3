# shellcheck shell=bash disable=SC2034
# Shared by the stack scripts: paths, waiting for servers, stopping by pid file.
# Sourced, never run.

STACK_DIR=${CORVANE_STACK_DIR:-/tmp/corvane-stack}
STACK_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
INNBIN=/usr/lib/news/bin

# Fixed values the tests rely on.
MAIL_UID=5000
NNTP_USER=corvane
NNTP_PASS=nntp-secret
POP_USER=corvane
POP_PASS=pop-secret
TRIALS_POP_USER=trials
TRIALS_POP_PASS=trials-secret
MAILWIN_POP_USER=mailwin
MAILWIN_POP_PASS=mailwin-secret

# start.sh sets STOP_ON_FAILURE: a half-started stack is taken down again, so
# nothing is left holding the ports.
die() {
  echo "stack: $*" >&2
  show_logs >&2
  if [ -n "${STOP_ON_FAILURE:-}" ]; then
    "$STACK_SRC/stop.sh" || true
  fi
  exit 1
}

# The tail of every log, so a failed start explains itself in CI output.
show_logs() {
  local f
  [ -d "$STACK_DIR/log" ] || return 0
  for f in "$STACK_DIR"/log/* "$STACK_DIR"/news/log/*; do
    [ -s "$f" ] || continue
    echo "----- $f (last 30 lines)"
    tail -n 30 "$f"
  done
}

# pid_alive PIDFILE EXE: the pid in PIDFILE runs the program EXE (basename).
# Checking the program guards against a stale file naming a reused pid.
pid_of() {
  local file=$1 exe=$2 pid
  [ -f "$file" ] || return 1
  pid=$(tr -dc '0-9' < "$file")
  [ -n "$pid" ] && [ -d "/proc/$pid" ] || return 1
  case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in
    */"$exe"|*/"$exe"" (deleted)") echo "$pid" ;;
    *) return 1 ;;
  esac
}

# stop_pidfile PIDFILE EXE [SIGNAL]: signal the daemon, wait up to 5 s, then kill it.
stop_pidfile() {
  local file=$1 exe=$2 sig=${3:-TERM} pid i
  if pid=$(pid_of "$file" "$exe"); then
    kill "-$sig" "$pid" 2>/dev/null || true
    for ((i = 0; i < 250; i++)); do
      [ -d "/proc/$pid" ] || break
      # A zombie child of ours counts as gone.
      grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null && break
      sleep 0.02
    done
    if [ -d "/proc/$pid" ]; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  rm -f "$file"
}

# led_session PIDFILE EXE: the session the daemon in PIDFILE leads, when it
# leads one (it called setsid, or was started by spawn). Its children stay in
# that session after the daemon has gone; a session the daemon does not lead
# may be its starter's, and is never named.
led_session() {
  local pid fields
  pid=$(pid_of "$1" "$2") || return 1
  fields=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
  # After "pid (command) ": state, parent, process group, session.
  read -r _ _ _ fields _ <<< "${fields##*) }"
  [ "$fields" = "$pid" ] || return 1
  echo "$pid"
}

# session_members SID: the live processes of session SID (zombies left out).
session_members() {
  ps -e -o pid=,sid=,stat= | awk -v sid="$1" '$2 == sid && $3 !~ /^Z/ { print $1 }'
}

# stop_session SID: what runs on in a session whose leader has stopped (a
# reader's nnrpd, forked per connection, serving it still): TERM, wait up to
# 5 s, then KILL.
stop_session() {
  local sid=$1 pids i
  pids=$(session_members "$sid")
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086
  kill -TERM $pids 2>/dev/null || true
  for ((i = 0; i < 250; i++)); do
    pids=$(session_members "$sid")
    [ -n "$pids" ] || return 0
    sleep 0.02
  done
  # shellcheck disable=SC2086
  kill -KILL $pids 2>/dev/null || true
}

# Runs a daemon detached from our session and terminal with its output in a log;
# prints the pid. Used for programs that stay in the foreground.
spawn() {
  local log=$1
  shift
  setsid "$@" </dev/null >>"$log" 2>&1 &
  echo $!
}

# wait_for PROBE...: probes the servers (see probe.py) until all answer, 10 s at most.
wait_for() {
  "$STACK_SRC/probe.py" --timeout 10 "$@" || die "a server did not come up"
}

# ---------------------------------------------------------------- INN
NEWS_DIR=$STACK_DIR/news
export INNCONF=$NEWS_DIR/etc/inn.conf

# innd detaches itself and writes news/run/innd.pid; a stale pid file would make
# it exit silently.
innd_start() {
  rm -f "$NEWS_DIR/run/innd.pid"
  runuser -u news -- env INNCONF="$INNCONF" "$INNBIN/innd" -N -c 0 \
    >>"$STACK_DIR/log/innd.out" 2>&1 </dev/null || die "innd did not start"
}

# The second reader profile: its own nnrpd on 127.0.0.2 that requires AUTHINFO.
# Started as root to bind port 119, it serves as the news user.
nnrpd_auth_start() {
  spawn "$STACK_DIR/log/nnrpd-auth.out" env INNCONF="$INNCONF" "$INNBIN/nnrpd" -D -f \
    -b 127.0.0.2 -p 119 -n -c "$NEWS_DIR/etc/readers-auth.conf" > "$STACK_DIR/run/nnrpd-auth.pid"
}

# A third reader profile with short idle limits, for tests of a server that
# drops an idle reader: 2 s before the first command (initialtimeout), 4 s
# after it (clienttimeout). INN closes such a connection without a word. Its
# own inn.conf; off port 119, so nnrpd's pid file (named after the port) keeps
# clear of the other profile's.
IDLE_NNTP_ADDRESS=127.0.0.3
IDLE_NNTP_PORT=1119
IDLE_INITIAL_TIMEOUT=2
IDLE_CLIENT_TIMEOUT=4
nnrpd_idle_config() {
  grep -vE '^[[:space:]]*(initialtimeout|clienttimeout):' "$NEWS_DIR/etc/inn.conf" > "$NEWS_DIR/etc/inn-idle.conf"
  printf 'initialtimeout: %s\nclienttimeout: %s\n' "$IDLE_INITIAL_TIMEOUT" "$IDLE_CLIENT_TIMEOUT" \
    >> "$NEWS_DIR/etc/inn-idle.conf"
}
nnrpd_idle_start() {
  spawn "$STACK_DIR/log/nnrpd-idle.out" env INNCONF="$NEWS_DIR/etc/inn-idle.conf" "$INNBIN/nnrpd" -D -f \
    -b "$IDLE_NNTP_ADDRESS" -p "$IDLE_NNTP_PORT" -n > "$STACK_DIR/run/nnrpd-idle.pid"
}

# nnrpd with implicit TLS on 563; STARTTLS on 119 comes from inn.conf's tls* lines.
nnrpd_tls_start() {
  spawn "$STACK_DIR/log/nnrpd-tls.out" env INNCONF="$INNCONF" "$INNBIN/nnrpd" -D -f -S \
    -b 127.0.0.1 -p 563 -n > "$STACK_DIR/run/nnrpd-tls.pid"
}

NEWS_PROBES=("innd tcp 127.0.0.1 119 200" "nnrpd-auth tcp 127.0.0.2 119 20"
  "nnrpd-idle tcp $IDLE_NNTP_ADDRESS $IDLE_NNTP_PORT 200"
  "nnrpd-tls tls 127.0.0.1 563 200 $STACK_DIR/tls/ca.pem")

# ---------------------------------------------------------------- TLS
# make_tls DIR: a private CA and the certificates of the stack, in about 0.2 s.
# server: news.test.lan, mail.test.lan and 127.0.0.1, signed by the CA, for
# INN, Dovecot and Postfix. For the hostile endpoints: expired (signed by the
# CA, 2020), other-name (for other.test.lan only) and self-signed (names
# right, signed by nobody the CA file knows). EC keys: fast to make.
make_tls() {
  local t=$1 kind
  mkdir -p "$t/ca/newcerts"
  : > "$t/ca/index.txt"
  echo 1000 > "$t/ca/serial"
  cat > "$t/ca.cnf" <<EOF2
[ca]
default_ca = stack
[stack]
dir = $t/ca
database = $t/ca/index.txt
new_certs_dir = $t/ca/newcerts
serial = $t/ca/serial
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = copy
[anything]
commonName = supplied
[req]
distinguished_name = dn
prompt = no
[dn]
CN = Corvane test stack CA
EOF2
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650 \
    -config "$t/ca.cnf" -keyout "$t/ca.key" -out "$t/ca.pem" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
  # name:subjectAltName:validity (empty: a year from now)
  for kind in "server:DNS:news.test.lan,DNS:mail.test.lan,IP:127.0.0.1:" \
              "expired:DNS:news.test.lan,DNS:mail.test.lan,IP:127.0.0.1:-startdate 20200101000000Z -enddate 20210101000000Z" \
              "other-name:DNS:other.test.lan:"; do
    local name=${kind%%:*} rest=${kind#*:} san dates
    san=${rest%:*}
    dates=${rest##*:}
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=$name.test.lan" \
      -addext "subjectAltName=$san" -keyout "$t/$name.key" -out "$t/$name.csr" 2>/dev/null
    # shellcheck disable=SC2086
    openssl ca -batch -config "$t/ca.cnf" -cert "$t/ca.pem" -keyfile "$t/ca.key" ${dates:--days 365} \
      -in "$t/$name.csr" -out "$t/$name.pem" -notext 2>/dev/null
  done
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 365 -subj "/CN=news.test.lan" \
    -addext "subjectAltName=DNS:news.test.lan,DNS:mail.test.lan,IP:127.0.0.1" \
    -keyout "$t/self-signed.key" -out "$t/self-signed.pem" 2>/dev/null
  for kind in server expired other-name self-signed; do
    [ -s "$t/$kind.pem" ] || return 1
  done
  # The server's chain for daemons that take one file.
  cat "$t/server.pem" "$t/ca.pem" > "$t/server-chain.pem"
}

# The hostile endpoints: openssl s_server with each bad certificate, on
# 127.0.0.1 from port 5631 on. They greet nobody (s_server sends nothing);
# a client that refuses the certificate ends the handshake.
HOSTILE_TLS=("expired:5631" "other-name:5632" "self-signed:5633")
hostile_tls_start() {
  local entry name port
  for entry in "${HOSTILE_TLS[@]}"; do
    name=${entry%%:*}
    port=${entry##*:}
    spawn "$STACK_DIR/log/s_server-$name.out" openssl s_server -quiet -rev -accept "127.0.0.1:$port" \
      -cert "$STACK_DIR/tls/$name.pem" -key "$STACK_DIR/tls/$name.key" > "$STACK_DIR/run/s_server-$name.pid"
  done
}

# CORVANE_STACK_TRACE=1 traces every step with a time stamp (to find slow steps).
if [ -n "${CORVANE_STACK_TRACE:-}" ]; then
  PS4='+ $EPOCHREALTIME '
  set -x
fi

# The seeded state is kept in news/seeded/ (history, active, overview and the
# CAF article files are all under db/ and spool/). throttle makes innd write
# and close everything, so the copy is consistent.
news_snapshot() {
  "$INNBIN/ctlinnd" -s throttle "seed snapshot" || die "ctlinnd throttle failed"
  rm -rf "$NEWS_DIR/seeded"
  mkdir "$NEWS_DIR/seeded"
  cp -a "$NEWS_DIR/db" "$NEWS_DIR/spool" "$NEWS_DIR/seeded/"
  "$INNBIN/ctlinnd" -s go "seed snapshot" || die "ctlinnd go failed"
}

# Puts the snapshot back while innd is down. Everything innd wrote since is
# replaced, so it may have been killed outright.
news_restore() {
  rm -rf "$NEWS_DIR/db" "$NEWS_DIR/spool"
  cp -a "$NEWS_DIR/seeded/db" "$NEWS_DIR/seeded/spool" "$NEWS_DIR/"
}
