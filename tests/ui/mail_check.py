#!/usr/bin/env python3
# Reads a delivered message file as a receiving mail program would, with
# Python's email package, and prints what the test compares:
#   mail_check.py threading FILE   the decoded To, In-Reply-To and References
#   mail_check.py parts FILE       one line per attachment, in the order the
#                                  parts come (forwarded messages' parts too):
#                                  file name, media type, SHA-256 of its bytes
import email
import email.policy
import hashlib
import sys


def main():
    mode, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as file:
        message = email.message_from_binary_file(file, policy=email.policy.default)
    if mode == "threading":
        for name in ("To", "In-Reply-To", "References"):
            print(f"{name}: {message[name]}")
    elif mode == "parts":
        for part in message.walk():
            if part.is_multipart() or part.get_filename() is None:
                continue
            data = part.get_payload(decode=True)
            print(f"{part.get_filename()} {part.get_content_type()} {hashlib.sha256(data).hexdigest()}")
    else:
        raise SystemExit("unknown mode " + mode)


main()
