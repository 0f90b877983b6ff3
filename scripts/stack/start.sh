#!/usr/bin/env bash
# Starts the local servers the integration tests and the demo talk to, on
# loopback only, with every file under $CORVANE_STACK_DIR (default
# /tmp/corvane-stack), and writes $CORVANE_STACK_DIR/stack.env. Run as root.
# A stack already running in the same directory is stopped first.
set -euo pipefail
umask 022
. "$(dirname "$0")/lib.sh"

[ "$(id -u)" -eq 0 ] || { echo "stack: start.sh must run as root" >&2; exit 1; }
case "$STACK_DIR" in
  *[[:space:]]*) echo "stack: CORVANE_STACK_DIR must not contain white space" >&2; exit 1 ;;
  /*) ;;
  *) echo "stack: CORVANE_STACK_DIR must be an absolute path" >&2; exit 1 ;;
esac
started=$(date +%s%N)

"$STACK_SRC/stop.sh"
# Only a directory this script made (it carries the mark) is ever removed.
if [ -e "$STACK_DIR" ] && [ ! -e "$STACK_DIR/.corvane-stack" ] && [ -n "$(ls -A "$STACK_DIR")" ]; then
  echo "stack: $STACK_DIR exists and is not a stack directory; not removing it" >&2
  exit 1
fi
rm -rf "$STACK_DIR"
STOP_ON_FAILURE=1
D=$STACK_DIR
mkdir -p "$D"/{log,run,bin,dns,xinetd,excelan/TCP}
touch "$D/.corvane-stack"

# Ports are fixed by the protocols; a server of another stack or of the machine
# holding one is a setup fault worth naming.
for endpoint in tcp:127.0.0.1:119 tcp:127.0.0.2:119 "tcp:$IDLE_NNTP_ADDRESS:$IDLE_NNTP_PORT" tcp:127.0.0.1:110 tcp:127.0.0.1:25 \
            tcp:127.0.0.1:563 tcp:127.0.0.1:995 tcp:127.0.0.1:587 tcp:127.0.0.1:465 \
            tcp:127.0.0.1:5631 tcp:127.0.0.1:5632 tcp:127.0.0.1:5633 \
            udp:127.0.0.53:53 udp:127.0.0.1:37; do
  IFS=: read -r proto addr port <<< "$endpoint"
  if [ "$proto" = tcp ]; then flags=-Hltnp; else flags=-Hlunp; fi
  holders=$(ss $flags "( sport = :$port )" | awk -v a="$addr" -v p="$port" \
    '$4 == a":"p || $4 == "0.0.0.0:"p || $4 == "*:"p || $4 == "[::]:"p')
  [ -z "$holders" ] || die "port $proto $addr:$port is already in use: $holders"
done

# ---------------------------------------------------------------- TLS
# A private CA made afresh at every start; its PEM is CORVANE_TLS_CA_FILE.
make_tls "$D/tls" || die "the test certificates could not be made"

# ---------------------------------------------------------------- syslogd
# INN reports through syslog only; without a syslogd its messages vanish.
spawn "$D/log/syslogd.out" busybox syslogd -n -O "$D/log/syslog" > "$D/run/syslogd.pid"
# It logs its own start once /dev/log is bound; a socket left by an earlier
# syslogd proves nothing.
for ((i = 0; i < 250; i++)); do
  grep -qs 'syslogd started' "$D/log/syslog" && break
  pid_of "$D/run/syslogd.pid" busybox >/dev/null || die "syslogd did not start"
  sleep 0.02
done
grep -qs 'syslogd started' "$D/log/syslog" || die "syslogd did not start"

# ---------------------------------------------------------------- INN
N=$D/news
mkdir -p "$N"/{etc,db,run,log,tmp,filter,http,spool/{articles,archive,overview,outgoing,incoming/tmp,incoming/bad}}
cp -r /etc/news/. "$N/etc/"
rm -f "$N/etc/inn.conf"
# Every key we set is dropped from Debian's file: a key listed twice only warns.
ours='pathhost|domain|organization|mta|artcutoff|docancels|immediatecancel|nnrpdflags|nnrpdloadlimit|port|bindaddress|icdsynccount|doinnwatch|pgpverify|status|timer|htmlstatus|path[a-z]+|tls[a-z]+'
grep -vE "^[[:space:]]*($ours):" /etc/news/inn.conf | grep -vE '^[[:space:]]*(#|$)' > "$N/etc/inn.conf" || true
cat >> "$N/etc/inn.conf" <<EOF
pathhost:       news.test.lan
domain:         test.lan
organization:   "Corvane test stack"
mta:            "$D/bin/mail-sink %s"
artcutoff:      0
docancels:      auth
immediatecancel: true
nnrpdflags:     "-n"
nnrpdloadlimit: 0
port:           119
bindaddress:    127.0.0.1
icdsynccount:   1000
doinnwatch:     false
pgpverify:      false
status:         0
timer:          0
htmlstatus:     false
pathnews:       /usr/lib/news
pathbin:        $INNBIN
pathcontrol:    $INNBIN/control
pathfilter:     $N/filter
pathetc:        $N/etc
pathdb:         $N/db
pathrun:        $N/run
pathlog:        $N/log
pathtmp:        $N/tmp
pathhttp:       $N/http
pathspool:      $N/spool
patharticles:   $N/spool/articles
patharchive:    $N/spool/archive
pathoverview:   $N/spool/overview
pathoutgoing:   $N/spool/outgoing
pathincoming:   $N/spool/incoming
tlscapath:      $D/tls
tlscafile:      $D/tls/ca.pem
tlscertfile:    $N/etc/tls/server.pem
tlskeyfile:     $N/etc/tls/server.key
EOF
# nnrpd takes only a key that news owns and nobody else may read.
mkdir -p "$N/etc/tls"
cp "$D/tls/server.pem" "$D/tls/server.key" "$N/etc/tls/"
# No feed peers: every loopback client is a reader and reaches nnrpd at once.
cat > "$N/etc/incoming.conf" <<'EOF'
streaming:       true
max-connections: 8
EOF
# Articles in a few CAF files: seeding, resetting and removing the spool touch a
# handful of files instead of ten thousand.
cat > "$N/etc/storage.conf" <<'EOF'
method timecaf {
    newsgroups: *
    class: 0
}
EOF
cat > "$N/etc/newsfeeds" <<'EOF'
ME:!*/!local::
EOF
cat > "$N/etc/readers.conf" <<'EOF'
auth "loopback" {
    hosts: "127.0.0.0/8, stdin"
    default: "<loopback>"
}
access "loopback" {
    users: "<loopback>"
    newsgroups: "*"
    access: RPA
    addcanlockuser: none
}
EOF
# The profile on 127.0.0.2 grants nothing until AUTHINFO succeeds.
printf '%s:%s\n' "$NNTP_USER" "$(openssl passwd -5 "$NNTP_PASS")" > "$N/etc/passwd.corvane"
cat > "$N/etc/readers-auth.conf" <<EOF
auth "password" {
    hosts: "*"
    auth: "ckpasswd -f $N/etc/passwd.corvane"
}
access "authenticated" {
    users: "$NNTP_USER"
    newsgroups: "*"
    access: RPA
    addcanlockuser: none
}
EOF
nnrpd_idle_config
printf 'test.moderated:moderator@test.lan\n' > "$N/etc/moderators"
# Mail that INN sends (moderated submissions, reports) is kept in a file.
cat > "$D/bin/mail-sink" <<EOF
#!/bin/sh
{ echo "From corvane-stack \$(date -u)"; echo "X-Sink-Recipients: \$*"; cat; echo; } >> "$N/log/mail-sink"
EOF
chmod +x "$D/bin/mail-sink"
"$STACK_SRC/seed-news.py" active "$N/db"
"$STACK_SRC/seed-news.py" batch "$N/tmp/seed.rnews" &
batch_pid=$!
chown -R news:news "$N"
chmod 0640 "$N/etc/passwd.corvane"
chmod 0600 "$N/etc/tls/server.key"
runuser -u news -- sh -c "cd '$N/db' && touch history && '$INNBIN/makedbz' -i -o -s 200000" \
  || die "makedbz failed"
innd_start

# ---------------------------------------------------------------- dnsmasq
cat > "$D/dns/hosts" <<'EOF'
127.0.0.1   news.test.lan
127.0.0.1   mail.test.lan
127.0.0.53  ns.test.lan
EOF
cat > "$D/dns/dnsmasq.conf" <<EOF
port=53
listen-address=127.0.0.53
bind-interfaces
no-resolv
no-poll
no-hosts
local=/#/
addn-hosts=$D/dns/hosts
cname=alias.test.lan,news.test.lan
ptr-record=1.0.0.127.in-addr.arpa,news.test.lan
local-ttl=60
pid-file=$D/run/dnsmasq.pid
log-facility=$D/log/dnsmasq.log
log-queries
user=nobody
group=nogroup
EOF
dnsmasq --conf-file="$D/dns/dnsmasq.conf" >>"$D/log/dnsmasq.out" 2>&1 </dev/null \
  || die "dnsmasq did not start"

# ---------------------------------------------------------------- xinetd
cat > "$D/xinetd/xinetd.conf" <<EOF
defaults
{
    log_type  = FILE $D/log/xinetd.log
    instances = 50
    # The default of 50 queries a second switches the service off for 10 s
    # when tests ask in bursts.
    cps       = 100000 1
}
service time
{
    type        = INTERNAL
    id          = time-dgram
    socket_type = dgram
    protocol    = udp
    user        = root
    wait        = yes
    bind        = 127.0.0.1
    port        = 37
}
EOF
xinetd -f "$D/xinetd/xinetd.conf" -pidfile "$D/run/xinetd.pid" >>"$D/log/xinetd.out" 2>&1 </dev/null \
  || die "xinetd did not start"

# ---------------------------------------------------------------- Dovecot
M=$D/mail
MAILDIR=$M/$POP_USER/Maildir
mkdir -p "$M"/{run,state} "$MAILDIR"/{new,cur,tmp}
chown -R "$MAIL_UID:$MAIL_UID" "$M/$POP_USER"
# Tests running as another user may drop messages in as well.
chmod 0777 "$MAILDIR" "$MAILDIR"/{new,cur,tmp}
printf '%s:{PLAIN}%s:%s:%s::%s::userdb_mail=maildir:%s\n' \
  "$POP_USER" "$POP_PASS" "$MAIL_UID" "$MAIL_UID" "$M/$POP_USER" "$MAILDIR" > "$M/passwd"
# A second mailbox for the crash trials (tests/trials), which fill and empty it
# many times over without disturbing the tests of the first one.
TRIALS_MAILDIR=$M/$TRIALS_POP_USER/Maildir
mkdir -p "$TRIALS_MAILDIR"/{new,cur,tmp}
chown -R "$MAIL_UID:$MAIL_UID" "$M/$TRIALS_POP_USER"
chmod 0777 "$TRIALS_MAILDIR" "$TRIALS_MAILDIR"/{new,cur,tmp}
printf '%s:{PLAIN}%s:%s:%s::%s::userdb_mail=maildir:%s\n' \
  "$TRIALS_POP_USER" "$TRIALS_POP_PASS" "$MAIL_UID" "$MAIL_UID" "$M/$TRIALS_POP_USER" "$TRIALS_MAILDIR" >> "$M/passwd"
# The mail window's round trips (tests/ui): a mailbox that Postfix delivers
# to as well, which no other test fetches from.
MAILWIN_MAILDIR=$M/$MAILWIN_POP_USER/Maildir
mkdir -p "$MAILWIN_MAILDIR"/{new,cur,tmp}
chown -R "$MAIL_UID:$MAIL_UID" "$M/$MAILWIN_POP_USER"
chmod 0777 "$MAILWIN_MAILDIR" "$MAILWIN_MAILDIR"/{new,cur,tmp}
printf '%s:{PLAIN}%s:%s:%s::%s::userdb_mail=maildir:%s\n' \
  "$MAILWIN_POP_USER" "$MAILWIN_POP_PASS" "$MAIL_UID" "$MAIL_UID" "$M/$MAILWIN_POP_USER" "$MAILWIN_MAILDIR" >> "$M/passwd"
chmod 0644 "$M/passwd"
cat > "$M/dovecot.conf" <<EOF
protocols = pop3
listen = 127.0.0.1
base_dir = $M/run
state_dir = $M/state
log_path = $D/log/dovecot.log
# STLS on 110 and POP3S on 995; plain logins on loopback keep working.
ssl = yes
ssl_cert = <$D/tls/server-chain.pem
ssl_key = <$D/tls/server.key
disable_plaintext_auth = no
auth_mechanisms = plain login
first_valid_uid = $MAIL_UID
last_valid_uid = $MAIL_UID
first_valid_gid = $MAIL_UID
last_valid_gid = $MAIL_UID
mail_location = maildir:$MAILDIR
pop3_uidl_format = %08Xu%08Xv
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%n $M/passwd
}
userdb {
  driver = passwd-file
  args = username_format=%n $M/passwd
}
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = 110
  }
  inet_listener pop3s {
    address = 127.0.0.1
    port = 995
    ssl = yes
  }
}
# Postfix's submission services log in through this socket.
service auth {
  unix_listener auth-postfix {
    mode = 0660
    user = postfix
  }
}
EOF
dovecot -c "$M/dovecot.conf" >>"$D/log/dovecot.out" 2>&1 </dev/null || die "dovecot did not start"

# ---------------------------------------------------------------- Postfix
P=$D/postfix
mkdir -p "$P"/{etc,queue,data}
chown postfix "$P/data"
printf '%s@test.lan %s/Maildir/\n' "$POP_USER" "$POP_USER" > "$P/etc/vmailbox"
printf '%s@test.lan %s/Maildir/\n' "$MAILWIN_POP_USER" "$MAILWIN_POP_USER" >> "$P/etc/vmailbox"
# The trials mailbox takes mail too, so the SMTP cut trial delivers where no
# other test looks.
printf '%s@test.lan %s/Maildir/\n' "$TRIALS_POP_USER" "$TRIALS_POP_USER" >> "$P/etc/vmailbox"
cat > "$P/etc/main.cf" <<EOF
compatibility_level = 3.6
queue_directory = $P/queue
data_directory = $P/data
mail_owner = postfix
setgid_group = postdrop
myhostname = mail.test.lan
mydomain = test.lan
myorigin = test.lan
mydestination =
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
mynetworks = 127.0.0.0/8
alias_maps =
alias_database =
biff = no
append_dot_mydomain = no
smtputf8_enable = no
# Mail never leaves the stack: one local domain, everything else refused.
virtual_mailbox_domains = test.lan
virtual_mailbox_base = $M
virtual_mailbox_maps = texthash:$P/etc/vmailbox
virtual_uid_maps = static:$MAIL_UID
virtual_gid_maps = static:$MAIL_UID
virtual_minimum_uid = $MAIL_UID
relay_domains =
smtpd_relay_restrictions = reject_unauth_destination
local_transport = error:5.1.1 no local delivery in the test stack
default_transport = error:5.7.1 mail stays inside the test stack
relay_transport = error:5.7.1 mail stays inside the test stack
smtp_dns_support_level = disabled
lmtp_dns_support_level = disabled
smtpd_peername_lookup = no
maillog_file = $D/log/postfix.log
maillog_file_prefixes = $D/log
EOF
cat > "$P/etc/master.cf" <<'EOF'
smtp       inet  n - n - -    smtpd
pickup     unix  n - n 60 1   pickup
cleanup    unix  n - n - 0    cleanup
qmgr       unix  n - n 300 1  qmgr
rewrite    unix  - - n - -    trivial-rewrite
bounce     unix  - - n - 0    bounce
defer      unix  - - n - 0    bounce
trace      unix  - - n - 0    bounce
verify     unix  - - n - 1    verify
flush      unix  n - n 1000? 0 flush
proxymap   unix  - - n - -    proxymap
proxywrite unix  - - n - 1    proxymap
smtp       unix  - - n - -    smtp
relay      unix  - - n - -    smtp
showq      unix  n - n - -    showq
error      unix  - - n - -    error
retry      unix  - - n - -    error
discard    unix  - - n - -    discard
local      unix  - n n - -    local
virtual    unix  - n n - -    virtual
lmtp       unix  - - n - -    lmtp
anvil      unix  - - n - 1    anvil
scache     unix  - - n - 1    scache
postlog    unix-dgram n - n - 1 postlogd
tlsmgr     unix  - - n 1000? 1 tlsmgr
EOF
# Submission with STARTTLS on 587 and SMTPS on 465: TLS and a login through
# Dovecot required. Port 25 stays plain and open to loopback.
for service in "587:no" "465:yes"; do
  cat >> "$P/etc/master.cf" <<EOF
${service%%:*}        inet  n - n - -    smtpd
  -o syslog_name=postfix/${service%%:*}
  -o smtpd_tls_wrappermode=${service##*:}
  -o smtpd_tls_security_level=encrypt
  -o smtpd_tls_cert_file=$D/tls/server-chain.pem
  -o smtpd_tls_key_file=$D/tls/server.key
  -o smtpd_sasl_auth_enable=yes
  -o smtpd_sasl_type=dovecot
  -o smtpd_sasl_path=$M/run/auth-postfix
  -o smtpd_client_restrictions=permit_sasl_authenticated,reject
  -o smtpd_relay_restrictions=permit_sasl_authenticated,reject
EOF
done
# Its start script spends two seconds on checks: let it run beside the seeding.
postfix -c "$P/etc" start >>"$D/log/postfix.out" 2>&1 </dev/null &
postfix_job=$!

# ---------------------------------------------------------------- resolver file
# The program's resolver reads this instead of the machine's /etc/resolv.conf.
printf 'nameserver 127.0.0.53\ndomain test.lan\n' > "$D/excelan/TCP/RESOLV.CFG"

# ---------------------------------------------------------------- wait, seed
wait_for "innd tcp 127.0.0.1 119 200"
wait "$batch_pid" || die "the seed batch could not be written"
chown news:news "$N/tmp/seed.rnews"
runuser -u news -- env INNCONF="$INNCONF" "$INNBIN/rnews" -N "$N/tmp/seed.rnews" \
  >>"$D/log/rnews.out" 2>&1 || die "rnews could not seed the articles"
rm -f "$N/tmp/seed.rnews"

nnrpd_auth_start
nnrpd_idle_start
nnrpd_tls_start
"$STACK_SRC/seed-news.py" describe 127.0.0.1 "$D/seed.txt" "$D/seed.env" \
  || die "the seeded news server does not hold what was seeded"
news_snapshot

wait "$postfix_job" || die "postfix did not start"
wait_for "${NEWS_PROBES[@]}" \
  "dnsmasq dns 127.0.0.53 news.test.lan 127.0.0.1" \
  "xinetd time 127.0.0.1" \
  "dovecot tcp 127.0.0.1 110 +OK" \
  "postfix tcp 127.0.0.1 25 220" \
  "dovecot-pop3s tls 127.0.0.1 995 +OK $D/tls/ca.pem" \
  "postfix-submission tcp 127.0.0.1 587 220" \
  "postfix-smtps tls 127.0.0.1 465 220 $D/tls/ca.pem"
hostile_tls_start

# ---------------------------------------------------------------- stack.env
cat > "$D/stack.env" <<EOF
# Written by scripts/stack/start.sh; source it with 'set -a'.
# The stack is up.
CORVANE_STACK=1
# State directory: configs, spools, pid files and logs (log/).
CORVANE_STACK_DIR=$D
# dnsmasq, UDP 53, authoritative for test.lan.
CORVANE_DNS=127.0.0.53
CORVANE_DOMAIN=test.lan
# Directory to give the program as EXCELAN: TCP/RESOLV.CFG names CORVANE_DNS and the domain.
CORVANE_EXCELAN=$D/excelan
# RFC 868 time over UDP 37 (xinetd).
CORVANE_TIME_HOST=127.0.0.1
# INN on port 119: reading and posting from loopback without authentication.
CORVANE_NNTP_HOST=127.0.0.1
# nnrpd on port 119 that answers 480 until AUTHINFO USER/PASS with the account below.
CORVANE_NNTP_AUTH_HOST=127.0.0.2
CORVANE_NNTP_USER=$NNTP_USER
# nnrpd that drops a reader idle for CORVANE_NNTP_IDLE_INITIAL seconds before its
# first command, or CORVANE_NNTP_IDLE_CLIENT seconds after one, without a reply.
CORVANE_NNTP_IDLE_HOST=$IDLE_NNTP_ADDRESS:$IDLE_NNTP_PORT
CORVANE_NNTP_IDLE_INITIAL=$IDLE_INITIAL_TIMEOUT
CORVANE_NNTP_IDLE_CLIENT=$IDLE_CLIENT_TIMEOUT
CORVANE_NNTP_PASS=$NNTP_PASS
# Command that returns INN to the seeded state (run as root).
CORVANE_NEWS_RESET=$D/bin/news-reset
# Dovecot POP3 on port 110, one Maildir mailbox.
CORVANE_POP_HOST=127.0.0.1
CORVANE_POP_USER=$POP_USER
CORVANE_POP_PASS=$POP_PASS
CORVANE_POP_MAILDIR=$MAILDIR
# The crash trials' own POP3 mailbox on the same Dovecot (Maildir files may be
# written into it directly).
CORVANE_TRIALS_POP_USER=$TRIALS_POP_USER
CORVANE_TRIALS_POP_PASS=$TRIALS_POP_PASS
CORVANE_TRIALS_POP_MAILDIR=$TRIALS_MAILDIR
# The mail window tests' own POP3 mailbox; Postfix delivers $MAILWIN_POP_USER@test.lan
# into it.
CORVANE_MAILWIN_POP_USER=$MAILWIN_POP_USER
CORVANE_MAILWIN_POP_PASS=$MAILWIN_POP_PASS
CORVANE_MAILWIN_POP_MAILDIR=$MAILWIN_MAILDIR
# Command that drops message files into that Maildir in order (seed-mail FILE...),
# or empties it (seed-mail --empty).
CORVANE_POP_SEED=$D/bin/seed-mail
# Postfix on port 25: delivers $POP_USER@test.lan into CORVANE_POP_MAILDIR,
# the address below into CORVANE_TRIALS_POP_MAILDIR, 550 for other users of
# test.lan, 554 relay denied for other domains.
CORVANE_SMTP_HOST=127.0.0.1
CORVANE_MAIL_DOMAIN=test.lan
CORVANE_TRIALS_MAIL_TO=$TRIALS_POP_USER@test.lan
# TLS: the private CA that signed the servers' certificate (news.test.lan,
# mail.test.lan, 127.0.0.1); give it to the program as tls-ca-file.
CORVANE_TLS=1
CORVANE_TLS_CA_FILE=$D/tls/ca.pem
# INN: STARTTLS on 119, implicit TLS (nnrpd -S) on 563.
CORVANE_NNTPS_PORT=563
# Dovecot: STLS on 110, POP3S on 995.
CORVANE_POP3S_PORT=995
# Postfix: 587 STARTTLS and 465 implicit TLS, both requiring TLS and AUTH
# (PLAIN or LOGIN, checked by Dovecot) with the POP account.
CORVANE_SUBMISSION_PORT=587
CORVANE_SMTPS_PORT=465
CORVANE_SMTP_USER=$POP_USER
CORVANE_SMTP_PASS=$POP_PASS
# openssl s_server on 127.0.0.1 with a bad certificate each: expired (signed by
# the CA), for other.test.lan only, self-signed.
CORVANE_TLS_EXPIRED_PORT=5631
CORVANE_TLS_OTHER_NAME_PORT=5632
CORVANE_TLS_SELF_SIGNED_PORT=5633
# What the news server was seeded with (the same at every start): tab-separated
# group and article rows; the facts tests use most follow.
CORVANE_SEED_FILE=$D/seed.txt
EOF
cat "$D/seed.env" >> "$D/stack.env"

cat > "$D/bin/news-reset" <<EOF
#!/bin/sh
CORVANE_STACK_DIR='$D' exec '$STACK_SRC/news-reset.sh' "\$@"
EOF
cat > "$D/bin/seed-mail" <<EOF
#!/bin/sh
CORVANE_STACK_DIR='$D' exec '$STACK_SRC/seed-mail.sh' "\$@"
EOF
chmod +x "$D/bin/news-reset" "$D/bin/seed-mail"

ms=$((($(date +%s%N) - started) / 1000000))
printf 'stack: up in %d.%03d s; environment in %s\n' $((ms / 1000)) $((ms % 1000)) "$D/stack.env"
