#!/usr/bin/python3
"""The archive's commands on a team's PostgreSQL database, as users run
them, against the same commands on an SQLite file: --import, --archive-info,
--query and --chart give the same (byte for byte, but the archive's name and
size); --sync copies a station's file to the team and a second run copies
nothing; --live keeps a KISS server's frames in the database and
--serve-sids a station's report.

Usage: postgres_program_test.py PROGRAM MAKE_LOG SAMPLE_LOG
The server is the tests' own (TIRVANE_TEST_POSTGRES names it); everything
written goes to a temporary folder, removed at the end.
"""
import atexit
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sids_receiver_test_kit import free_port, wait_for_port  # noqa: E402

program, make_log, sample = sys.argv[1:4]
work = tempfile.mkdtemp(prefix="postgres-program-")
atexit.register(shutil.rmtree, work, ignore_errors=True)
pid, port, folder, user, password = open(os.environ["TIRVANE_TEST_POSTGRES"]).read().split()
env = dict(os.environ, PGPASSWORD=password, LC_ALL="C", QT_QPA_PLATFORM="offscreen",
           XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"))
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s %s" % (what, detail))


def database():
    name = "program_%d_%d" % (os.getpid(), len(os.listdir(work)))
    os.mkdir(os.path.join(work, name))
    subprocess.run(["psql", "-q", "postgresql://%s@127.0.0.1:%s/postgres" % (user, port), "-c",
                    "CREATE DATABASE " + name], env=env, check=True)
    return "postgresql://%s@127.0.0.1:%s/%s" % (user, port, name)


def run(*args):
    done = subprocess.run([program] + list(args), env=env, capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


log = os.path.join(work, "passes.kss")
subprocess.run([make_log, "--telemetry", "3000", log], check=True, capture_output=True)
sqlite = os.path.join(work, "archive.sqlite")
team = database()

# The same commands on both give the same.
outputs = {}
for archive in (sqlite, team):
    got = []
    for args in (["--import", "--station", "DK0ABC", sample, log], ["--import", "--station", "OE1XYZ", sample],
                 ["--archive-info"], ["--query", "0,9,31,36"],
                 ["--query", "IMU Temp", "--station", "OE1XYZ", "--range", "2014-11-17 10:23:00,2014-11-17 10:40:00"]):
        status, out, err = run(*(args + ["--archive", archive]))
        check(" ".join(args), status == 0, (archive, status, err))
        if args == ["--archive-info"]:  # its name and size are its own
            out = b"\n".join(line for line in out.split(b"\n") if not line.startswith((b"archive:", b"size:")))
        got.append(out)
    chart = os.path.join(work, "chart-%d.png" % len(outputs))
    status, out, err = run("--chart", chart, "--archive", archive, "--channels", "9,31")
    check("--chart", status == 0 and os.path.getsize(chart) > 10000, (archive, status, err))
    got.append(open(chart, "rb").read())
    outputs[archive] = got
for i, (a, b) in enumerate(zip(outputs[sqlite], outputs[team])):
    check("output %d the same" % i, a == b, (a[:300], b[:300]))
check("query rows", outputs[team][3].count(b"\n") == 3001, outputs[team][3][:200])

# A station's file copied to the team, then nothing more.
copy = database()
status, out, err = run("--sync", sqlite, copy)
check("--sync", status == 0 and re.search(rb"\n3 sources copied \(\d+ receptions\), 0 there already\n$", out),
      (status, out, err))
status, again, err = run("--sync", sqlite, copy)
check("--sync again", status == 0 and again.endswith(b"0 sources copied (0 receptions), 3 there already\n"), (again, err))
status, out, err = run("--query", "0,9,31,36", "--archive", copy)
check("--sync gives the same", out == outputs[sqlite][3], out[:200])
status, out, err = run("--sync", sqlite, "postgresql://someone:secret@127.0.0.1:%s/x" % port)
check("--sync with a password", status == 1 and b"holds a password" in err and b"secret" not in err, (status, err))

# --live: a KISS server sends the sample pass, the recorder keeps it.
kiss = socket.socket()
kiss.bind(("127.0.0.1", 0))
kiss.listen(1)


def serve():
    connection, _ = kiss.accept()
    connection.sendall(open(sample, "rb").read())
    connection.close()


threading.Thread(target=serve, daemon=True).start()
status, out, err = run("--live", "127.0.0.1:%d" % kiss.getsockname()[1], "--once", "--archive", team, "--station", "LIVE")
check("--live", status == 0, (status, err[-300:]))
status, out, err = run("--query", "0", "--station", "LIVE", "--archive", team)
check("--live kept", out.count(b"\n") == 121, out[:200])

# --live through an outage: its database refuses connections for five
# seconds while frames come. The recorder says so once (not at each try),
# then once that the archive took what waited, and keeps every record.
outage = database()
kiss = socket.socket()
kiss.bind(("127.0.0.1", 0))
kiss.listen(1)
pieces = [b"\xc0" + p + b"\xc0" for p in open(sample, "rb").read().split(b"\xc0") if p]


def serve_slowly():
    connection, _ = kiss.accept()
    for piece in pieces:
        connection.sendall(piece)
        time.sleep(8.0 / len(pieces))
    time.sleep(6)  # for the archive to take what waited, before --once ends the recorder
    connection.close()


def on_postgres(sql):
    subprocess.run(["psql", "-q", "postgresql://%s@127.0.0.1:%s/postgres" % (user, port), "-c", sql], env=env,
                   check=True, capture_output=True)


name = outage.rsplit("/", 1)[1]
threading.Thread(target=serve_slowly, daemon=True).start()
recorder = subprocess.Popen([program, "--live", "127.0.0.1:%d" % kiss.getsockname()[1], "--once", "--archive", outage,
                             "--station", "OUTAGE"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
time.sleep(1.5)
on_postgres("ALTER DATABASE %s ALLOW_CONNECTIONS false" % name)
on_postgres("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%s'" % name)
time.sleep(5)
on_postgres("ALTER DATABASE %s ALLOW_CONNECTIONS true" % name)
_, err = recorder.communicate(timeout=60)
said = err.decode(errors="replace")
check("--live through an outage", recorder.returncode == 0, said[-300:])
check("the outage said once", said.count("trying again every second") == 1, said)
check("its end said once", said.count("the archive took the frames that waited") == 1, said)
status, out, err = run("--query", "0", "--archive", outage)
check("every record kept through the outage", out.count(b"\n") == 121, (out[:100], err))

# --serve-sids keeps a station's report in the team's database.
sids = free_port()
server = subprocess.Popen([program, "--serve-sids", "127.0.0.1:%d" % sids, "--norad", "99002", "--archive", team],
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
wait_for_port(sids)



def first_frame(path):
    """The log's first frame of the satellite, in hexadecimal."""
    for piece in open(path, "rb").read().split(b"\xc0"):
        frame = piece.replace(b"\xdb\xdc", b"\xc0").replace(b"\xdb\xdd", b"\xdb")
        if len(frame) > 20 and frame[0] == 0 and bytes(c >> 1 for c in frame[8:14]).strip() == b"TIRVN2":
            return frame[1:].hex()


fields = {"noradID": "99002", "source": "SIDS1", "timestamp": "2014-11-17T10:23:45.263Z",
          "frame": first_frame(sample),
          "locator": "longLat", "longitude": "13.41E", "latitude": "52.52N"}
body = urllib.parse.urlencode(fields).encode()
with urllib.request.urlopen(urllib.request.Request("http://127.0.0.1:%d/" % sids, data=body), timeout=10) as answer:
    check("--serve-sids answer", (answer.status, answer.read()) == (200, b"OK\n"))

def report(data, timeout=10):
    """The receiver's answer to a report: its HTTP status."""
    try:
        with urllib.request.urlopen(urllib.request.Request("http://127.0.0.1:%d/" % sids, data=data),
                                    timeout=timeout) as answer:
            return answer.status
    except urllib.error.HTTPError as error:
        return error.code


def report_until_kept(tries):
    """The answers to the report of `fields`, sent until it is kept."""
    answers = []
    for _ in range(tries):
        answers.append(report(urllib.parse.urlencode(fields).encode()))
        if answers[-1] == 200:
            break
        time.sleep(0.5)
    return answers


# The server ends the receiver's connection (as a restart does): the next
# report is kept all the same, on a new connection.
subprocess.run(["psql", "-q", team, "-c",
                "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                "AND application_name = 'tirvane-decoder'"], env=env, check=True, capture_output=True)
fields.update(source="SIDS2", timestamp="2014-11-17T10:23:46.000Z")
answers = report_until_kept(10)
check("--serve-sids after its connection was cut", answers[-1] == 200, answers)

# The receiver's database stops answering (its backend stopped, as an
# overloaded or hung server does): a report gets 503 within a few seconds
# instead of waiting for it, a wrong one is answered meanwhile, and once
# the server answers again so does the receiver.
backends = subprocess.run(["psql", "-qAt", team, "-c",
                           "SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                           "AND application_name = 'tirvane-decoder'"], env=env, check=True,
                          capture_output=True, text=True).stdout.split()
for backend in backends:
    os.kill(int(backend), signal.SIGSTOP)
try:
    fields.update(source="SIDS3", timestamp="2014-11-17T10:23:47.000Z")
    start = time.monotonic()
    stalled = report(urllib.parse.urlencode(fields).encode(), timeout=20)
    check("--serve-sids with its database stopped", stalled == 503 and time.monotonic() - start < 8,
          (stalled, time.monotonic() - start))
    start = time.monotonic()
    wrong = report(b"noradID=99002", timeout=20)
    check("--serve-sids answers a wrong report meanwhile", wrong == 400 and time.monotonic() - start < 2,
          (wrong, time.monotonic() - start))
finally:
    for backend in backends:
        os.kill(int(backend), signal.SIGCONT)
answers = report_until_kept(30)
check("--serve-sids once its database answers again", answers[-1] == 200, answers)
server.send_signal(signal.SIGTERM)
server.communicate(timeout=20)
status, out, err = run("--archive-info", "--archive", team)
check("--serve-sids kept", b"SIDS1" in out and b"SIDS2" in out and b"SIDS3" in out, out)

# An address that cannot be read is never repeated: it may hold a password.
# Nor is a password printed that a later parameter seems to take back, nor
# one in a mistyped scheme's address, which makes no file either.
for address in ("postgresql://u:S3cr3tPW@[::1/db", "postgresql://u@localhost/db?password=S3cr3tPW&bogus=1",
                "postgresql://u:S3cr3tPW@localhost/db?%zz=1",
                "postgresql://%s:S3cr3tPW@127.0.0.1:%s/postgres?password=" % (user, port),
                "postgresql://%s@127.0.0.1:%s/postgres?password=S3cr3tPW&password=" % (user, port),
                "postgresql://%s@127.0.0.1:%s/postgres?Pass%%77ord=S3cr3tPW" % (user, port),
                "POSTGRESQL://%s:S3cr3tPW@127.0.0.1:%s/postgres" % (user, port),
                "postgresql:/%s:S3cr3tPW@127.0.0.1:%s/postgres" % (user, port),
                "postgresq://%s:S3cr3tPW@127.0.0.1:%s/postgres" % (user, port)):
    for command in (["--archive-info"], ["--import", sample], ["--query", "9"]):
        status, out, err = run(*(command + ["--archive", address]))
        check("%s with %s" % (command[0], address), status == 1 and b"S3cr3tPW" not in out + err and
              err.startswith(b"tirvane-decoder: "), (status, out, err))
made = [name for name in os.listdir(".") if name.lower().startswith("postgres")]
check("no file named after an address", not made, made)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
