#!/usr/bin/env python3
"""A normal client's requests timed while slow and idle connections press on a server (loopback).

usage: slowloris.py PORT PATH [--slow N] [--idle N] [--machines M] [--seconds S] [--header H]

--slow N: connections that send their request a byte every 0.5 s and never finish it;
--idle N: connections that send nothing and connect again whenever the server drops them;
both come from M machines (source addresses 127.0.0.2 onwards). The normal client comes from
127.0.0.1 and asks for PATH ten times a second. Prints the normal client's median and slowest time
and how many of its requests failed. Not run by CI.
"""
import argparse
import selectors
import socket
import statistics
import threading
import time


def connect(port, source):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.bind((source, 0))
    s.settimeout(2)
    s.connect(("127.0.0.1", port))
    s.setblocking(False)
    return s


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("port", type=int)
    ap.add_argument("path")
    ap.add_argument("--slow", type=int, default=1000)
    ap.add_argument("--idle", type=int, default=0)
    ap.add_argument("--machines", type=int, default=10)
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--header", default="Connection: keep-alive")
    a = ap.parse_args()

    sources = ["127.0.0.%d" % (2 + i % a.machines) for i in range(a.slow + a.idle)]
    stop = threading.Event()
    sel = selectors.DefaultSelector()
    slow, idle = [], []
    for i in range(a.slow + a.idle):
        try:
            s = connect(a.port, sources[i])
        except OSError:
            continue
        (slow if i < a.slow else idle).append(s)
        sel.register(s, selectors.EVENT_READ, i)
        if i < a.slow:
            s.send(b"GET /")

    def attack():
        last = 0.0
        while not stop.is_set():
            for key, _ in sel.select(0.05):
                s = key.fileobj
                try:
                    gone = s.recv(4096) == b""
                except BlockingIOError:
                    continue
                except OSError:
                    gone = True
                if gone:
                    sel.unregister(s)
                    s.close()
                    try:
                        n = connect(a.port, sources[key.data])
                        if key.data < a.slow:
                            n.send(b"GET /")
                        sel.register(n, selectors.EVENT_READ, key.data)
                    except OSError:
                        pass
            if time.monotonic() - last >= 0.5:
                last = time.monotonic()
                for key in list(sel.get_map().values()):
                    if key.data < a.slow:
                        try:
                            key.fileobj.send(b"a")
                        except OSError:
                            pass

    t = threading.Thread(target=attack)
    t.start()
    times, failed = [], 0
    end = time.monotonic() + a.seconds
    request = ("GET %s HTTP/1.1\r\nHost: x\r\n%s\r\n\r\n" % (a.path, a.header)).encode()
    while time.monotonic() < end:
        start = time.monotonic()
        try:
            c = socket.create_connection(("127.0.0.1", a.port), timeout=60)
            c.sendall(request)
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = c.recv(65536)
                if not chunk:
                    break
                data += chunk
            head, _, body = data.partition(b"\r\n\r\n")
            length = int([l.split(b":")[1] for l in head.split(b"\r\n") if l.lower().startswith(b"content-length:")][0])
            while len(body) < length:
                chunk = c.recv(65536)
                if not chunk:
                    break
                body += chunk
            c.close()
            if b" 200 " not in head.split(b"\r\n")[0] or len(body) != length:
                failed += 1
            times.append(time.monotonic() - start)
        except (OSError, IndexError, ValueError):
            failed += 1
        time.sleep(0.1)
    stop.set()
    t.join()
    held = len(sel.get_map())
    for key in list(sel.get_map().values()):
        key.fileobj.close()
    print("normal requests %d failed %d median_ms %.1f max_ms %.1f attackers_connected_at_end %d" % (
        len(times), failed, 1000 * statistics.median(times) if times else 0, 1000 * max(times) if times else 0, held))


if __name__ == "__main__":
    main()
