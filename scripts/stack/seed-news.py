#!/usr/bin/env python3
"""Seed articles of the test news server, and the description the tests read.

  seed-news.py batch FILE [GROUP...]
                                   write every seed article (or those of the
                                   groups named) as one rnews batch
  seed-news.py active DIR          write active, active.times and newsgroups into DIR
  seed-news.py describe HOST SEED ENV
                                   ask the running server what it holds and write
                                   the seed description (SEED) and the matching
                                   stack.env lines (ENV)

All dates are fixed and old, so the batch is the same at every start.
"""
import socket
import sys
import time
from email.utils import formatdate

DOMAIN = "seed.test.lan"
BASE_DATE = 762508800  # Tue, 01 Mar 1994 08:00:00 GMT
GROUP_CREATED = 725846400  # Fri, 01 Jan 1993 00:00:00 GMT
LATE_CREATED = 788918400  # Sun, 01 Jan 1995 00:00:00 GMT, for NEWGROUPS subsets

# name, flag, description, created
GROUPS = [
    ("misc.test", "y", "For testing of network software.", GROUP_CREATED),
    ("alt.test.corvane", "y", "Testing the Corvane news reader.", LATE_CREATED),
    ("comp.lang.pascal.borland", "y", "Borland's Pascal compilers.", GROUP_CREATED),
    ("comp.lang.c", "y", "Discussion about C.", GROUP_CREATED),
    ("comp.lang.c++", "y", "The object-oriented C++ language.", GROUP_CREATED),
    ("test.moderated", "m", "A moderated test group (Moderated)", GROUP_CREATED),
    ("test.empty", "y", "A group without articles.", GROUP_CREATED),
    ("test.big", "y", "Ten thousand articles for benchmarks.", GROUP_CREATED),
    ("alt.huge", "y", "A hundred thousand articles, more than a scan can list.", GROUP_CREATED),
]
# INN needs these for control messages and refused articles.
SYSTEM_GROUPS = [
    ("control", "n", "Various control messages (no posting).", GROUP_CREATED),
    ("control.cancel", "n", "Cancel messages (no posting).", GROUP_CREATED),
    ("junk", "n", "Unfiled articles (no posting).", GROUP_CREATED),
]

MISC_PLAIN = 300
BIG_COUNT = 10000
HUGE_COUNT = 100000
# Groups too large to describe article by article in seed.txt.
LARGE_GROUPS = ("test.big", "alt.huge")

FIRST = ["Ann", "Bob", "Carol", "Dieter", "Eve", "Farid", "Grace", "Hiro", "Ines", "Jan",
         "Kofi", "Lena", "Marek", "Nora", "Olu", "Pia", "Quentin", "Rosa", "Sven", "Tariq"]
LAST = ["Abbott", "Brandt", "Castro", "Dubois", "Eklund", "Fischer", "Garcia", "Holm",
        "Ivanova", "Jensen", "Kowalski", "Lindqvist"]
TOPICS = ["modem speeds", "printer drivers", "a news reader for Windows", "packet drivers",
          "mail folders", "long file names", "the time server", "name server set-up",
          "posting from a NetWare LAN", "fonts in the article viewer", "word wrap",
          "rot13 jokes", "archiving articles", "the SMTP gateway", "POP3 passwords",
          "slow group lists", "threads by subject", "cross-posting etiquette",
          "signature files", "a quiet newsgroup"]

THREAD_ROOT_SUBJECT = "Borland Pascal 7 and long file names"
CROSSPOST_ID = "<crosspost.1@seed.test.lan>"
CROSSPOST_SUBJECT = "Announcing alt.test.corvane"
DOTS_ID = "<dots.1@seed.test.lan>"
DOTS_SUBJECT = "Lines that begin with a dot or with From"
DOTS_BODY = [
    "This body has lines that need care on the wire.",
    ".A line beginning with a dot",
    "..Two dots",
    ".",
    "From the start of a line, as an mbox file would escape it",
    "From: this is not a header",
    ">From already quoted",
    "Last line.",
]


def author(i):
    first = FIRST[i % len(FIRST)]
    last = LAST[(i // len(FIRST)) % len(LAST)]
    user = f"{first.lower()}.{last.lower()}"
    form = i % 3
    if form == 0:
        return f"{first} {last} <{user}@example.test>"
    if form == 1:
        return f"{user}@example.test ({first} {last})"
    return f"{user}@example.test"


class Batch:
    def __init__(self, only=()):
        self.articles = []
        self.clock = BASE_DATE
        self.only = set(only)

    def add(self, groups, subject, frm, msgid, body, refs=None, extra=()):
        self.clock += 97
        if self.only and not set(groups) & self.only:
            return
        head = [
            f"Path: {DOMAIN}!not-for-mail",
            f"From: {frm}",
            f"Newsgroups: {','.join(groups)}",
            f"Subject: {subject}",
            f"Date: {formatdate(self.clock, usegmt=True)}",
            f"Message-ID: {msgid}",
        ]
        if refs:
            head.append(f"References: {' '.join(refs)}")
        head += list(extra)
        head.append(f"Lines: {len(body)}")
        text = "\n".join(head) + "\n\n" + "\n".join(body) + "\n"
        self.articles.append(text.encode())

    def write(self, path):
        with open(path, "wb") as f:
            for a in self.articles:
                f.write(b"#! rnews %d\n" % len(a))
                f.write(a)


def body_for(i, topic):
    return [f"Seeded article {i} is about {topic}.",
            "",
            "It exists so that the reader has something to scan, thread and show.",
            "-- ",
            f"{FIRST[i % len(FIRST)]} {LAST[(i // len(FIRST)) % len(LAST)]}"]


def thread_articles():
    """Root and replies of the one thread in misc.test: (key, refs keys)."""
    return [("root", []), ("r1", ["root"]), ("r2", ["root", "r1"]), ("r3", ["root"]),
            ("r4", ["root", "r3"]), ("r5", ["root", "r1", "r2"])]


def thread_id(key):
    return f"<thread.{key}@seed.test.lan>"


def build(only=()):
    b = Batch(only)
    # misc.test: plain articles with the thread, the cross-post and the dot
    # article placed among them.
    thread = thread_articles()
    thread_at = {40: 0, 90: 1, 91: 2, 150: 3, 220: 4, 280: 5}
    for i in range(1, MISC_PLAIN + 1):
        topic = TOPICS[i % len(TOPICS)]
        b.add(["misc.test"], f"Seed article {i:03d} about {topic}", author(i),
              f"<misc.{i}@seed.test.lan>", body_for(i, topic))
        if i in thread_at:
            key, refs = thread[thread_at[i]]
            subject = THREAD_ROOT_SUBJECT if key == "root" else "Re: " + THREAD_ROOT_SUBJECT
            b.add(["misc.test"], subject, author(1000 + thread_at[i]), thread_id(key),
                  [f"Part {key} of the thread.", "", "> quoted text from before", "New text."],
                  refs=[thread_id(r) for r in refs])
        if i == 120:
            b.add(["misc.test", "alt.test.corvane"], CROSSPOST_SUBJECT, author(7),
                  CROSSPOST_ID, ["This article is in misc.test and in alt.test.corvane."])
        if i == 200:
            b.add(["misc.test"], DOTS_SUBJECT, author(11), DOTS_ID, DOTS_BODY)
    for i in range(1, 13):
        b.add(["alt.test.corvane"], f"Corvane test {i:02d}", author(50 + i),
              f"<alt.{i}@seed.test.lan>", body_for(50 + i, "the Corvane reader"))
    for name, count, tag in [("comp.lang.pascal.borland", 25, "pascal"),
                             ("comp.lang.c", 20, "c"), ("comp.lang.c++", 15, "cxx")]:
        for i in range(1, count + 1):
            b.add([name], f"{name} question {i:02d}", author(100 + i),
                  f"<{tag}.{i}@seed.test.lan>", body_for(100 + i, name))
    for i in range(1, 4):
        b.add(["test.moderated"], f"Approved announcement {i}", author(200 + i),
              f"<moderated.{i}@seed.test.lan>", ["An approved article."],
              extra=["Approved: moderator@test.lan"])
    # test.big: threads of five (a root and four replies).
    for i in range(BIG_COUNT):
        root = i - i % 5
        subject = f"Benchmark topic {root // 5:04d}"
        refs = None
        if i % 5:
            subject = "Re: " + subject
            refs = [f"<big.{root}@seed.test.lan>"]
        b.add(["test.big"], subject, author(i), f"<big.{i}@seed.test.lan>",
              body_for(i, "benchmarks"), refs=refs)
    # alt.huge: the same shape, ten times as many; last, so the dates of the
    # other articles stay as they were. Not named test.*: the tests that list
    # the test groups by name stay as they are.
    for i in range(HUGE_COUNT):
        root = i - i % 5
        subject = f"Huge topic {root // 5:05d}"
        refs = None
        if i % 5:
            subject = "Re: " + subject
            refs = [f"<huge.{root}@seed.test.lan>"]
        b.add(["alt.huge"], subject, author(i), f"<huge.{i}@seed.test.lan>",
              ["A huge group's article.", f"Number {i}."], refs=refs)
    return b


def write_active(directory):
    allg = GROUPS + SYSTEM_GROUPS
    with open(f"{directory}/active", "w") as f:
        for name, flag, _, _ in allg:
            f.write(f"{name} 0000000000 0000000001 {flag}\n")
    with open(f"{directory}/active.times", "w") as f:
        for name, _, _, created in allg:
            f.write(f"{name} {created} seed@test.lan\n")
    with open(f"{directory}/newsgroups", "w") as f:
        for name, _, desc, _ in allg:
            f.write(f"{name}\t{desc}\n")


class Nntp:
    def __init__(self, host):
        self.sock = socket.create_connection((host, 119), timeout=10)
        self.file = self.sock.makefile("rb")
        self.line()

    def line(self):
        return self.file.readline().decode("latin-1").rstrip("\r\n")

    def command(self, text):
        self.sock.sendall(text.encode() + b"\r\n")
        return self.line()

    def text(self):
        lines = []
        while True:
            line = self.line()
            if line == ".":
                return lines
            lines.append(line[1:] if line.startswith("..") else line)


def describe(host, seed_path, env_path):
    s = Nntp(host)
    reply = s.command("LIST ACTIVE")
    if not reply.startswith("215"):
        raise SystemExit(f"LIST ACTIVE: {reply}")
    active = {}
    for line in s.text():
        name, last, first, flag = line.split()
        active[name] = flag
    created = {g[0]: g[3] for g in GROUPS + SYSTEM_GROUPS}
    groups = {}
    rows = []
    for name in sorted(active):
        reply = s.command(f"GROUP {name}").split()
        if reply[0] != "211":
            raise SystemExit(f"GROUP {name}: {' '.join(reply)}")
        count, first, last = int(reply[1]), int(reply[2]), int(reply[3])
        groups[name] = (count, first, last)
        rows.append(f"group\t{name}\t{count}\t{first}\t{last}\t{active[name]}\t{created.get(name, 0)}")
    numbers = {}  # (group, message-id) -> number
    for name in sorted(active):
        count, first, last = groups[name]
        if count == 0 or name in LARGE_GROUPS:
            continue
        s.command(f"GROUP {name}")
        reply = s.command(f"XOVER {first}-{last}")
        if not reply.startswith("224"):
            raise SystemExit(f"XOVER {name}: {reply}")
        for line in s.text():
            f = line.split("\t")
            number, subject, frm, date, msgid, refs = f[0], f[1], f[2], f[3], f[4], f[5]
            numbers[(name, msgid)] = int(number)
            rows.append(f"article\t{name}\t{number}\t{msgid}\t{frm}\t{subject}\t{date}\t{refs}")
    s.command("QUIT")

    want = {"misc.test": MISC_PLAIN + len(thread_articles()) + 2, "alt.test.corvane": 13,
            "test.big": BIG_COUNT, "alt.huge": HUGE_COUNT, "test.empty": 0}
    for name, count in want.items():
        if groups[name][0] != count:
            raise SystemExit(f"{name} holds {groups[name][0]} articles, seeded {count}")

    with open(seed_path, "w") as f:
        f.write("# Seeded state of the test news server, as the server reports it.\n"
                "# Tab-separated rows:\n"
                "# group <name> <count> <first> <last> <flag> <created, seconds since 1970>\n"
                "# article <group> <number> <message-id> <from> <subject> <date> <references>\n"
                "# (every group but test.big and alt.huge; both have threads of five:\n"
                "#  'Benchmark topic NNNN' or 'Huge topic NNNNN' and four 'Re: ' replies)\n")
        f.write("\n".join(rows) + "\n")

    def q(v):
        return "'" + str(v).replace("'", "'\\''") + "'"

    thread = [thread_id(k) for k, _ in thread_articles()]
    # name, value, comment
    env = [
        ("CORVANE_SEED_GROUPS", " ".join(g[0] for g in GROUPS),
         "The test groups (LIST also shows control, control.cancel and junk)."),
        ("CORVANE_SEED_MISC_COUNT", groups["misc.test"][0], "Articles in misc.test, numbered from 1."),
        ("CORVANE_SEED_ALT_COUNT", groups["alt.test.corvane"][0],
         "Articles in alt.test.corvane, numbered from 1."),
        ("CORVANE_SEED_BIG_GROUP", "test.big", "The benchmark group and its article count."),
        ("CORVANE_SEED_BIG_COUNT", groups["test.big"][0], None),
        ("CORVANE_SEED_HUGE_GROUP", "alt.huge",
         "A group with more articles than the article index holds, and its count."),
        ("CORVANE_SEED_HUGE_COUNT", groups["alt.huge"][0], None),
        ("CORVANE_SEED_EMPTY_GROUP", "test.empty", "A group without articles (GROUP: 211 0 1 0)."),
        ("CORVANE_SEED_MODERATED_GROUP", "test.moderated",
         "A moderated group; posts without Approved go to news/log/mail-sink."),
        ("CORVANE_SEED_CROSSPOST_ID", CROSSPOST_ID,
         "The article cross-posted to misc.test and alt.test.corvane, its subject and numbers."),
        ("CORVANE_SEED_CROSSPOST_SUBJECT", CROSSPOST_SUBJECT, None),
        ("CORVANE_SEED_CROSSPOST_MISC_NUMBER", numbers[("misc.test", CROSSPOST_ID)], None),
        ("CORVANE_SEED_CROSSPOST_ALT_NUMBER", numbers[("alt.test.corvane", CROSSPOST_ID)], None),
        ("CORVANE_SEED_THREAD_SUBJECT", THREAD_ROOT_SUBJECT,
         "The thread in misc.test: the root's subject (replies add \"Re: \"), then the\n"
         "# Message-IDs and numbers of its articles, root first, in posting order."),
        ("CORVANE_SEED_THREAD_IDS", " ".join(thread), None),
        ("CORVANE_SEED_THREAD_NUMBERS",
         " ".join(str(numbers[("misc.test", m)]) for m in thread), None),
        ("CORVANE_SEED_DOTS_ID", DOTS_ID,
         "The misc.test article whose body has lines beginning with \".\" and with \"From \"."),
        ("CORVANE_SEED_DOTS_NUMBER", numbers[("misc.test", DOTS_ID)], None),
    ]
    with open(env_path, "w") as f:
        for name, value, comment in env:
            if comment:
                f.write(f"# {comment}\n")
            f.write(f"{name}={q(value)}\n")


def main(argv):
    if argv[0] == "batch":
        build(argv[2:]).write(argv[1])
    elif argv[0] == "active":
        write_active(argv[1])
    elif argv[0] == "describe":
        describe(argv[1], argv[2], argv[3])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
