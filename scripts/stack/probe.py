#!/usr/bin/env python3
"""Waits until servers of the stack answer their protocols.

  probe.py [--timeout S] PROBE...     each PROBE one argument, one of
    "NAME tcp HOST PORT PREFIX"      the greeting line starts with PREFIX
    "NAME tls HOST PORT PREFIX CA"   the same over TLS, the certificate checked
                                     against the CA file and HOST
    "NAME dns SERVER QNAME ADDR"     an A query for QNAME answers ADDR
    "NAME time HOST"                 RFC 868 time over UDP port 37 answers 4 bytes

All are probed at once, each retried every 20 ms until the deadline; exit
status 0 when all answered, 1 otherwise (each failure named on stderr).
"""
import random
import socket
import ssl
import struct
import sys
import threading
import time


def tcp(host, port, prefix):
    with socket.create_connection((host, int(port)), timeout=2) as s:
        line = s.makefile("rb").readline().decode("latin-1").rstrip("\r\n")
        if not line.startswith(prefix):
            raise RuntimeError(f"greeting {line!r}, expected {prefix!r}")
        s.sendall(b"QUIT\r\n")


def tls(host, port, prefix, ca):
    context = ssl.create_default_context(cafile=ca)
    with socket.create_connection((host, int(port)), timeout=2) as raw:
        with context.wrap_socket(raw, server_hostname=host) as s:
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
    probes = {"tcp": tcp, "tls": tls, "dns": dns, "time": rfc868}
    deadline = time.monotonic() + timeout
    failures = []

    def run(probe):
        name, kind, *args = probe.split(" ")
        while True:
            try:
                probes[kind](*args)
                return
            except (OSError, RuntimeError, IndexError) as e:
                if time.monotonic() > deadline:
                    failures.append(f"{name} ({probe}) did not answer: {e}")
                    return
                time.sleep(0.02)

    threads = [threading.Thread(target=run, args=(probe,)) for probe in argv]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for f in failures:
        print(f"stack: {f}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
