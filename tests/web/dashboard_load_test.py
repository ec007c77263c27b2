#!/usr/bin/python3
"""Two hundred viewers at once on the receiver's port: each keeps its own
connection and asks for the newest record and a plot of the mission again
and again, while a station reports its frames. Every report is still
answered and kept (none waits anywhere near the stations' own time-out),
the viewers are answered or told to come back, and the server is still
there for the next viewer afterwards.

Usage: dashboard_load_test.py PROGRAM SAMPLE_LOG
"""
import atexit
import http.client
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
from sids_receiver_test_kit import frames_of, free_port, wait_for_port  # noqa: E402

program, sample = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="dashboard-load-")
atexit.register(shutil.rmtree, work, ignore_errors=True)
archive = os.path.join(work, "archive.sqlite")
env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
           LC_ALL="C")
subprocess.run([program, "--import", "--station", "north", "--archive", archive, sample], env=env, check=True,
               capture_output=True)
port = free_port()
server = subprocess.Popen([program, "--serve-sids", "127.0.0.1:%d" % port, "--norad", "99002", "--archive", archive,
                           "--web"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
atexit.register(lambda: server.poll() is None and os.kill(server.pid, signal.SIGKILL))
wait_for_port(port)
failures = []
VIEWERS, SECONDS = 200, 8
stop = threading.Event()
answers = {}
lock = threading.Lock()


def viewer(n):
    connection = None
    paths = ["/api/latest", "/api/series?channels=9,31,10,12&points=800", "/", "/static/plots.js"]
    i = n
    while not stop.is_set():
        try:
            if connection is None:
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=15)
            connection.request("GET", paths[i % len(paths)])
            response = connection.getresponse()
            response.read()
            status = response.status
            if response.getheader("Connection", "").lower() == "close":
                connection.close()
                connection = None
        except (OSError, http.client.HTTPException):
            status = "closed"
            connection = None
            time.sleep(0.05)
        with lock:
            answers[status] = answers.get(status, 0) + 1
        i += 1
        time.sleep(0.1)


threads = [threading.Thread(target=viewer, args=(n,), daemon=True) for n in range(VIEWERS)]
for t in threads:
    t.start()
time.sleep(1)

# A station's reports among them, one after another as a station sends.
frames = frames_of(sample)
slowest = 0.0
kept = 0
started = time.monotonic()
for i, frame in enumerate(frames[:60]):
    fields = {"noradID": "99002", "source": "LOADED", "timestamp": "2014-11-17T10:23:%02d.000Z" % (i % 60),
              "frame": frame, "locator": "longLat", "longitude": "13.4100E", "latitude": "52.5200N"}
    body = urllib.parse.urlencode(fields)
    sent = time.monotonic()
    try:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
        c.request("POST", "/api/telemetry/", body=body, headers={"Content-Type": "application/x-www-form-urlencoded"})
        r = c.getresponse()
        r.read()
        c.close()
        kept += r.status == 200
        if r.status != 200:
            failures.append("report %d answered %d" % (i, r.status))
    except OSError as e:
        failures.append("report %d: %r" % (i, e))
    slowest = max(slowest, time.monotonic() - sent)
while time.monotonic() - started < SECONDS:
    time.sleep(0.2)
stop.set()
for t in threads:
    t.join(timeout=20)

print("reports kept: %d of 60, the slowest answered in %.2f s; viewers' answers: %s" % (kept, slowest, answers))
if kept != 60:
    failures.append("only %d of 60 reports kept" % kept)
# A station gives up after ten seconds; the receiver answers well within.
if slowest > 5:
    failures.append("a report waited %.1f s for its answer" % slowest)
if answers.get(200, 0) < VIEWERS:
    failures.append("the viewers were hardly answered: %s" % answers)
# And after the crowd, the next viewer and the archive are there.
c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
c.request("GET", "/api/stations")
r = c.getresponse()
stations = json.loads(r.read())["stations"]
if r.status != 200 or "LOADED" not in [s["station"] for s in stations]:
    failures.append("after the crowd: %d %s" % (r.status, stations))
server.send_signal(signal.SIGTERM)
out, err = server.communicate(timeout=30)
if server.returncode != 0:
    failures.append("SIGTERM: %d %s" % (server.returncode, err[-500:]))
if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print("dashboard under load: all checks passed")
