#!/usr/bin/python3
"""The SiDS receiver as stations and strangers reach it: reports posted as
gr-satellites' submitter posts them (urllib, the fields in the query and the
body) and sent by curl; a frame of another satellite; garbage, a TLS
handshake, endless headers, a client that sends a byte a second, an
oversized body and a flood of connections, none of which stops it from
answering the next station; then SIGTERM, and every report kept once; and
killed (-9) while stations send, every report it answered kept and the
archive whole.

Usage: sids_receiver_test.py PROGRAM SAMPLE_LOG
Everything it writes is in a temporary folder, removed at the end.
"""
import atexit
import calendar
import os
import shutil
import signal
import socket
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
work = tempfile.mkdtemp(prefix="sids-receiver-")
atexit.register(shutil.rmtree, work, ignore_errors=True)
archive = os.path.join(work, "archive.sqlite")


frames = frames_of(sample)
assert len(frames) > 100, len(frames)
port = free_port()
env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"))
server = subprocess.Popen([program, "--serve-sids", "127.0.0.1:%d" % port, "--norad", "99002", "--archive", archive],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
url = "http://127.0.0.1:%d/api/telemetry/" % port
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s %s" % (what, detail))


def fields(frame, station, ms):
    return {"noradID": "99002", "source": station, "timestamp": "2014-11-17T10:23:%02d.%03dZ" % (ms // 1000, ms % 1000),
            "frame": frame, "locator": "longLat", "longitude": "13.4100E", "latitude": "52.5200N",
            "azimuth": "140.0", "elevation": "10.0", "version": "4.4.0"}


def submit(params):
    """As gr-satellites' submitter: the fields url-encoded, in the query and the body."""
    data = urllib.parse.urlencode(params)
    request = urllib.request.Request(url + "?" + data, data=data.encode("ascii"), method="POST")
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, answer.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode()


def raw(data, read=True, timeout=5):
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(data)
        if not read:
            return b""
        chunks = []
        try:
            while True:
                chunk = s.recv(4096)
                if not chunk:
                    break
                chunks.append(chunk)
        except (socket.timeout, ConnectionResetError):
            pass
        return b"".join(chunks)


wait_for_port(port)

# Stations report, by urllib as gr-satellites does and by curl.
status, text = submit(fields(frames[0], "DK0ABC", 263))
check("urllib report", (status, text) == (200, "OK\n"), (status, text))
query = urllib.parse.urlencode(fields(frames[0], "OE1XYZ", 900))
curl = subprocess.run(["curl", "-s", "-w", " %{http_code}", url + "?" + query], capture_output=True, text=True)
check("curl report", curl.stdout == "OK\n 200", curl.stdout)
status, text = submit(dict(fields(frames[0], "DK0ABC", 263), noradID="25544"))
check("another satellite", (status, text) == (400, "Error: noradID 25544 is not this server's satellite 99002\n"),
      (status, text))
status, text = submit(dict(fields(frames[0], "DK0ABC", 263), frame="0011223344"))
check("not our frame", (status, text) == (400, "Error: the frame is not Tirvane-2's\n"), (status, text))
status, text = submit({"noradID": "99002"})
check("missing field", (status, text) == (400, "Error: source is missing\n"), (status, text))

# What strangers send: answered or closed, never a stall.
raw(os.urandom(3000))
raw(bytes.fromhex("16030100f8010000f40303") + os.urandom(240))  # a TLS ClientHello
raw(b"GET / HTTP/1.1\r\n" + b"X-Endless: " + b"a" * 300000 + b"\r\n", read=False)
answer = raw(b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n" + b"x" * 1000000)
check("oversized body", b"200 OK" not in answer, answer[:100])


def slow_client(results):
    start = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
            for b in b"GET /?noradID=99002 HTTP/1.1\r\nHost: x\r\n" * 10:
                s.send(bytes([b]))
                time.sleep(0.5)
    except OSError:
        pass
    results.append(time.monotonic() - start)


slow = []
slow_threads = [threading.Thread(target=slow_client, args=(slow,)) for _ in range(4)]
for t in slow_threads:
    t.start()
flood = []
for _ in range(300):
    try:
        flood.append(socket.create_connection(("127.0.0.1", port), timeout=2))
    except OSError:
        break
for s in flood:
    s.close()
time.sleep(0.2)
# Meanwhile the next station is answered at once.
start = time.monotonic()
status, text = submit(fields(frames[1], "DL0XYZ", 500))
check("answered during slow clients and a flood", (status, text) == (200, "OK\n"), (status, text))
check("answered quickly", time.monotonic() - start < 2, time.monotonic() - start)
for t in slow_threads:
    t.join()
check("slow clients cut off", all(d < 13 for d in slow), slow)

server.send_signal(signal.SIGTERM)
out, err = server.communicate(timeout=10)
check("exit status", server.returncode == 0, (server.returncode, err))
check("reports kept", "3 reports kept" in out, out + err)
query = subprocess.run([program, "--query", "31", "--archive", archive], capture_output=True, text=True, env=env)
# One frame heard by two stations is one record with both; the third
# station's frame a record of its own. Where the antenna pointed is kept.
check("archive", query.stdout.splitlines() == ["time;stations;IMU Temp;",
                                               "2014-11-17 10:23:00.263 UTC;DK0ABC,OE1XYZ;20.52;",
                                               "2014-11-17 10:23:00.500 UTC;DL0XYZ;19.68;"], query.stdout)
pointed = subprocess.run(["sqlite3", archive, "SELECT station, azimuth, elevation FROM receptions ORDER BY station"],
                         capture_output=True, text=True)
check("receptions", pointed.stdout.split() == ["DK0ABC|140.0|10.0", "DL0XYZ|140.0|10.0", "OE1XYZ|140.0|10.0"],
      pointed.stdout)
integrity = subprocess.run(["sqlite3", archive, "PRAGMA integrity_check"], capture_output=True, text=True)
check("integrity", integrity.stdout.strip() == "ok", integrity.stdout)
# Killed while stations send: every report answered OK is in the archive,
# and the archive is whole.
for suffix in ("", "-wal", "-shm"):
    if os.path.exists(archive + suffix):
        os.remove(archive + suffix)
server = subprocess.Popen([program, "--serve-sids", "127.0.0.1:%d" % port, "--norad", "99002", "--archive", archive],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
wait_for_port(port)
answered = []
stop = threading.Event()


def station(n):
    k = 0
    while not stop.is_set():
        k += 1
        frame = frames[k % len(frames)]
        params = fields(frame, "KILL%d" % n, k % 1000)
        params["timestamp"] = "2014-11-17T11:%02d:%02d.%03dZ" % (k // 60000 % 60, k // 1000 % 60, k % 1000)
        try:
            status, text = submit(params)
        except OSError:
            return
        if status == 200:
            answered.append(("KILL%d" % n, params["timestamp"]))


senders = [threading.Thread(target=station, args=(n,)) for n in range(4)]
for t in senders:
    t.start()
time.sleep(2)
server.kill()
server.wait()
stop.set()
for t in senders:
    t.join()
integrity = subprocess.run(["sqlite3", archive, "PRAGMA integrity_check"], capture_output=True, text=True)
check("integrity after kill -9", integrity.stdout.strip() == "ok", integrity.stdout)
kept = subprocess.run(["sqlite3", archive, "SELECT station || ' ' || time_ms FROM receptions"], capture_output=True,
                      text=True).stdout.split("\n")
kept = set(kept)
missing = 0
check("reports answered before the kill", len(answered) > 50, len(answered))
for name, stamp in answered:
    seconds = calendar.timegm(time.strptime(stamp[:19], "%Y-%m-%dT%H:%M:%S"))
    ms = seconds * 1000 + int(stamp[20:23])
    if "%s %d" % (name, ms) not in kept:
        missing += 1
check("every answered report kept", missing == 0, "%d of %d missing" % (missing, len(answered)))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("sids receiver: all checks passed")
