#!/usr/bin/env python3
# Checks an archive folder against the news server: every message that
# Python's mailbox.mbox finds in the folder file must be the whole article as
# the server serves it (every header, every body line, nothing wrapped; tabs
# expanded as the reader shows them).
#   archive_check.py post HOST MESSAGE-ID SUBJECT LINE   posts it unless there
#   archive_check.py compare HOST FOLDER-FILE            one line per message
import mailbox
import socket
import sys


class Nntp:
    def __init__(self, host):
        self.sock = socket.create_connection((host, 119), timeout=10)
        self.file = self.sock.makefile("rb")
        self.line()

    def line(self):
        text = self.file.readline()
        if not text.endswith(b"\n"):
            raise SystemExit("the server closed the connection")
        return text.rstrip(b"\r\n")

    def command(self, text):
        self.sock.sendall(text + b"\r\n")
        return self.line()

    def article(self, ident):
        if not self.command(b"ARTICLE " + ident).startswith(b"220"):
            return None
        lines = []
        while True:
            text = self.line()
            if text == b".":
                return lines
            lines.append(text[1:] if text.startswith(b"..") else text)


def post(host, ident, subject, body_line):
    server = Nntp(host)
    if server.article(ident.encode()) is not None:
        return
    if not server.command(b"POST").startswith(b"340"):
        raise SystemExit("POST refused")
    article = ["From: archive@test.lan (Archive Tester)", "Newsgroups: misc.test", "Subject: " + subject,
               "Message-ID: " + ident, "Lines: 3", "", "The next line is longer than any viewer line.", body_line,
               "End."]
    for text in article:
        server.sock.sendall(("." + text if text.startswith(".") else text).encode() + b"\r\n")
    reply = server.command(b".")
    if not reply.startswith(b"240"):
        raise SystemExit("post refused: " + reply.decode())


def stored_as(folder_line, server_line):
    # The reader's lines have their tabs expanded to stops of 8 columns, and
    # the folder writes a body line that begins with "From " behind ">".
    shown = server_line.expandtabs(8)
    return folder_line == shown or (shown.startswith(b"From ") and folder_line == b">" + shown)


def compare(host, path):
    server = Nntp(host)
    box = mailbox.mbox(path, create=False)
    for key in box.keys():
        message = box[key]
        ident = message["Message-ID"]
        lines = box.get_bytes(key).replace(b"\r\n", b"\n").split(b"\n")
        served = server.article(ident.encode())
        while lines and lines[-1] == b"":
            lines.pop()
        if served is None:
            print(ident, "not on the server")
        elif len(lines) != len(served):
            print(ident, "has", len(lines), "lines, the server", len(served))
        elif not all(stored_as(a, b) for a, b in zip(lines, served)):
            first = next(i for i, (a, b) in enumerate(zip(lines, served)) if not stored_as(a, b))
            print(ident, "differs at line", first, repr(lines[first]), repr(served[first]))
        else:
            print(ident, "whole", max(len(text) for text in lines))


if sys.argv[1] == "post":
    post(*sys.argv[2:6])
else:
    compare(sys.argv[2], sys.argv[3])
