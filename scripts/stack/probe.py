#!/usr/bin/env python3
"""Waits until one server of the stack answers its protocol.

  probe.py [--timeout S] tcp HOST PORT PREFIX   greeting line starts with PREFIX
  probe.py [--timeout S] dns SERVER NAME ADDR   A query for NAME answers ADDR
  probe.py [--timeout S] time HOST              RFC 868 time over UDP port 37

Retries every 20 ms until the deadline; exit status 0 on success, 1 otherwise
(the last error goes to stderr).
"""
import random
import socket
import struct
import sys
import time


def tcp(host, port, prefix):
    with socket.create_connection((host, int(port)), timeout=2) as s:
        line = s.makefile("rb").readline().decode("latin-1").rstrip("\r\n")
        if not line.startswith(prefix):
            raise RuntimeError(f"greeting {line!r}, expected {prefix!r}")
        s.sendall(b"QUIT\r\n")


def dns(server, name, addr):
    qid = random.randrange(65536)
    query = struct.pack(">HHHHHH", qid, 0x0100, 1, 0, 0, 0)
    query += b"".join(bytes([len(p)]) + p.encode() for p in name.split(".")) + b"\0"
    query += struct.pack(">HH", 1, 1)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(0.5)
        s.connect((server, 53))
        s.send(query)
        reply = s.recv(512)
    if struct.unpack(">H", reply[:2])[0] != qid:
        raise RuntimeError("reply id differs")
    # The answer ends with the address of the one A record.
    if (reply[3] & 0x0F) != 0 or socket.inet_ntoa(reply[-4:]) != addr:
        raise RuntimeError(f"unexpected answer {reply!r}")


def rfc868(host):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(0.5)
        s.connect((host, 37))
        s.send(b"\0")
        reply = s.recv(16)
    if len(reply) != 4:
        raise RuntimeError(f"time reply of {len(reply)} bytes")


def main(argv):
    timeout = 10.0
    if argv[:1] == ["--timeout"]:
        timeout = float(argv[1])
        argv = argv[2:]
    probes = {"tcp": tcp, "dns": dns, "time": rfc868}
    probe = probes[argv[0]]
    deadline = time.monotonic() + timeout
    while True:
        try:
            probe(*argv[1:])
            return 0
        except (OSError, RuntimeError) as e:
            if time.monotonic() > deadline:
                print(f"probe {' '.join(argv)}: {e}", file=sys.stderr)
                return 1
            time.sleep(0.02)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
