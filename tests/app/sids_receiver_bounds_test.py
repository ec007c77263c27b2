#!/usr/bin/python3
"""The SiDS receiver against what wears a server down rather than what breaks
it: requests whose headers never end (its memory stays bounded), two hundred
slow connections while stations report (every station is answered), and an
archive that another program holds locked (the report gets 503 within a few
seconds, other requests are answered meanwhile, and reports are kept again
once the lock is gone).

Usage: sids_receiver_bounds_test.py PROGRAM SAMPLE_LOG
Everything it writes is in a temporary folder, removed at the end.
"""
import atexit
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sids_receiver_test_kit import frames_of, free_port, wait_for_port  # noqa: E402

program, sample = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="sids-bounds-")
atexit.register(shutil.rmtree, work, ignore_errors=True)
archive = os.path.join(work, "archive.sqlite")
frames = frames_of(sample)
port = free_port()
env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"))
server = subprocess.Popen([program, "--serve-sids", "127.0.0.1:%d" % port, "--norad", "99002", "--archive", archive],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
atexit.register(lambda: server.poll() is None and server.kill())
url = "http://127.0.0.1:%d/" % port
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s %s" % (what, detail))


def report(station, k, frame=None):
    fields = {"noradID": "99002", "source": station, "frame": frame or frames[k % len(frames)],
              "timestamp": "2014-11-17T10:%02d:%02d.%03dZ" % (k // 60000 % 60, k // 1000 % 60, k % 1000),
              "locator": "longLat", "longitude": "13.41E", "latitude": "52.52N"}
    request = urllib.request.Request(url, data=urllib.parse.urlencode(fields).encode(), method="POST")
    try:
        with urllib.request.urlopen(request, timeout=15) as answer:
            return answer.status, answer.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode()


def memory_kb(what):
    for line in open("/proc/%d/status" % server.pid):
        if line.startswith(what + ":"):
            return int(line.split()[1])
    return 0


wait_for_port(port)
check("first report", report("DK0ABC", 1) == (200, "OK\n"))

# Headers that never end, 5 MB on each of 20 connections: every byte of a
# request counts towards its bound, so the receiver holds little of them.
before = memory_kb("VmRSS")


def endless_headers():
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
            line = b"X-Endless-" + b"a" * 990 + b": b\r\n"
            for _ in range(5000):
                s.sendall(line)
    except OSError:
        pass


senders = [threading.Thread(target=endless_headers) for _ in range(20)]
for t in senders:
    t.start()
for t in senders:
    t.join()
answer = b""
with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
    s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + b"a" * 70000 + b"\r\n\r\n")
    try:
        while chunk := s.recv(4096):
            answer += chunk
    except OSError:
        pass
check("a request over the bound answered 413", answer.startswith(b"HTTP/1.1 413 "), answer[:80])
grown = memory_kb("VmHWM") - before
check("memory under endless headers", grown < 64 * 1024, "%d kB more" % grown)
check("report after endless headers", report("DK0ABC", 2) == (200, "OK\n"))

# Two hundred slow connections, a byte now and then, take more than every
# connection the receiver allows; the stations that report meanwhile are
# all answered.
stop = threading.Event()


def slow_client():
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
            for b in b"GET /?noradID=99002 HTTP/1.1\r\nHost: x\r\n" * 10:
                if stop.is_set():
                    return
                s.send(bytes([b]))
                time.sleep(0.3)
    except OSError:
        pass


slow = [threading.Thread(target=slow_client) for _ in range(200)]
for t in slow:
    t.start()
    time.sleep(0.005)
answers = []


def station(n):
    for k in range(11):
        answers.append(report("SLOW%d" % n, 1000 + n * 100 + k))


stations = [threading.Thread(target=station, args=(n,)) for n in range(10)]
for t in stations:
    t.start()
for t in stations:
    t.join()
stop.set()
for t in slow:
    t.join()
ok = sum(1 for a in answers if a == (200, "OK\n"))
check("stations answered among slow connections", ok == 110, "%d of %d: %s" % (ok, len(answers), answers[:3]))

# Another program holds the archive's write lock: a report is answered 503
# within a few seconds, a wrong one at once meanwhile, and once the lock is
# gone reports are kept again.
holder = sqlite3.connect(archive, timeout=0, isolation_level=None)
holder.execute("BEGIN IMMEDIATE")
results = {}


def locked_report():
    start = time.monotonic()
    results["locked"] = (report("LOCKED", 5000), time.monotonic() - start)


t = threading.Thread(target=locked_report)
t.start()
time.sleep(0.5)
start = time.monotonic()
wrong = report("WRONG", 5001, frame="0011223344")
check("a wrong report answered while the archive is locked", wrong[0] == 400 and time.monotonic() - start < 2,
      (wrong, time.monotonic() - start))
t.join()
(status, text), took = results["locked"]
check("report on a locked archive", status == 503 and took < 8, (status, text, took))
holder.execute("ROLLBACK")
holder.close()
for attempt in range(40):  # the archive's wait for the lock may still run
    if report("LOCKED", 5000) == (200, "OK\n"):
        break
    time.sleep(0.5)
else:
    check("report after the lock", False)

server.send_signal(signal.SIGTERM)
out, err = server.communicate(timeout=60)
check("exit status", server.returncode == 0, (server.returncode, err))
stations = subprocess.run(["sqlite3", archive, "SELECT count(DISTINCT station), count(*) FROM receptions"],
                          capture_output=True, text=True).stdout.strip()
check("receptions kept", stations == "12|113", stations)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("sids receiver bounds: all checks passed")
