#!/usr/bin/env bash
# Puts message files into the test mailbox that Dovecot serves over POP3.
#   seed-mail.sh FILE...   each FILE becomes one message, in the order given
#   seed-mail.sh --empty   removes every message (and Dovecot's index of them)
# Files are taken as they are (LF or CRLF line ends; Dovecot serves CRLF).
set -euo pipefail
. "$(dirname "$0")/lib.sh"

maildir=$STACK_DIR/mail/$POP_USER/Maildir
[ -d "$maildir/new" ] || { echo "stack: no mailbox at $maildir" >&2; exit 1; }

if [ "${1:-}" = "--empty" ]; then
  find "$maildir/new" "$maildir/cur" "$maildir/tmp" -mindepth 1 -delete
  rm -f "$maildir"/dovecot*
  exit 0
fi

# Dovecot orders new messages by the time stamp at the start of the file name,
# then by the rest of the name: one second apart keeps the order of the arguments.
base=$(date +%s)
n=0
for file in "$@"; do
  name=$(printf '%d.M%06dP%d.seed' $((base + n)) "$n" $$)
  cp "$file" "$maildir/tmp/$name"
  chmod 0666 "$maildir/tmp/$name"
  mv "$maildir/tmp/$name" "$maildir/new/$name"
  n=$((n + 1))
done
