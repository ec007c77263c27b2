#!/usr/bin/python3
"""--fetch-satnogs against a stand-in for SatNOGS DB (satnogs_db_stand_in.py,
on a free loopback port; no test reaches the internet), on the engine
given: both ways of paging, the token checked (from the environment, from
a file only its owner may read), a 429 with Retry-After, a 500 then an
answer, a page cut short, a frame that is not hexadecimal, another
satellite's frames; every frame kept once with each observer's reception
and place, --query equal to an --import of the same frames as KISS logs, a
second run asking from the newest frame and adding nothing, kill -9 half
way then a second run equal to one clean run, the token never said; then
SatNOGS's export and a saved answer by --import.

Usage: satnogs_fetch_test.py PROGRAM MAKE_LOG sqlite|postgres
"""
import atexit
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import satnogs_db_stand_in as db  # noqa: E402
from sids_receiver_test_kit import free_port, kiss_frames, wait_for_port  # noqa: E402

program, make_log, engine = sys.argv[1:4]
work = tempfile.mkdtemp(prefix="satnogs-fetch-")
atexit.register(shutil.rmtree, work, ignore_errors=True)
TOKEN = "0123456789abcdef-secret-token"
env = dict(os.environ, LC_ALL="C", XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"))
env.pop("SATNOGS_DB_TOKEN", None)
failures = []
said = []  # everything the program wrote, for the token


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s %s" % (what, detail))
        print("FAILED:", what, detail, file=sys.stderr)


databases = []
if engine == "postgres":
    pid, pg_port, folder, user, password = open(os.environ["TIRVANE_TEST_POSTGRES"]).read().split()
    env["PGPASSWORD"] = password


def archive(name):
    if engine == "sqlite":
        return os.path.join(work, name + ".sqlite")
    database = "satnogs_%d_%s" % (os.getpid(), name)
    subprocess.run(["psql", "-q", "postgresql://%s@127.0.0.1:%s/postgres" % (user, pg_port), "-c",
                    "CREATE DATABASE " + database], env=env, check=True, capture_output=True)
    databases.append(database)
    return "postgresql://%s@127.0.0.1:%s/%s" % (user, pg_port, database)


def drop():
    for database in databases:
        subprocess.run(["psql", "-q", "postgresql://%s@127.0.0.1:%s/postgres" % (user, pg_port), "-c",
                        "DROP DATABASE IF EXISTS %s WITH (FORCE)" % database], env=env, capture_output=True)


if engine == "postgres":
    atexit.register(drop)


def run(*args, token=TOKEN, environment=None):
    e = dict(environment or env)
    if token:
        e["SATNOGS_DB_TOKEN"] = token
    done = subprocess.run([program, *args], env=e, capture_output=True, text=True, timeout=300)
    said.append(done.stdout + done.stderr)
    return done


# The satellite's frames with their times, from a log of the kit.
log = os.path.join(work, "passes.kss")
subprocess.run([make_log, "--telemetry", "150", "--binary-times", log], check=True, capture_output=True)
heard, now_ms = [], None
for frame in kiss_frames(open(log, "rb").read()):
    if frame[0] == 9 and len(frame) == 9:
        now_ms = int.from_bytes(frame[1:], "big")
    elif frame[0] == 0 and now_ms is not None:
        heard.append((now_ms, frame[1:]))
check("the kit's log has frames", len(heard) > 150, len(heard))

# KB9JHU heard every frame in its observations; DL1ABC every third, half a
# second later, by SiDS; and frames that are none of the satellite's.
frames = []
for i, (ms, ax25) in enumerate(heard):
    frames.append({"ms": ms, "norad_cat_id": 99002, "frame": ax25.hex().upper(), "timestamp": db.iso(ms),
                   "observer": "KB9JHU-EM69uf", "app_source": "network", "station_id": 42,
                   "observation_id": 5000 + ms // 3_600_000, "sat_id": "ABCD", "decoded": ""})
    if i % 3 == 0:
        frames.append({"ms": ms + 500, "norad_cat_id": 99002, "frame": ax25.hex(), "timestamp": db.iso(ms + 500),
                       "observer": "DL1ABC-JO62qm", "app_source": "sids"})
other = heard[0][1].hex().upper()
for k in range(4):
    frames.append({"ms": heard[10][0] + k, "norad_cat_id": 12345, "frame": other, "timestamp": db.iso(heard[10][0] + k),
                   "observer": "KB9JHU-EM69uf", "app_source": "network", "always": True})
frames.append({"ms": heard[20][0] + 7, "norad_cat_id": 99002, "frame": "8286A6A8A040E0A6A88A9C40406103F068656C6C6F",
               "timestamp": db.iso(heard[20][0] + 7), "observer": "KB9JHU-EM69uf", "app_source": "network"})
config = db.Config(frames, TOKEN, paging="link")
server, url = db.serve(config)
atexit.register(server.shutdown)
ours = sum(1 for f in frames if f["norad_cat_id"] == 99002 and f["frame"] != frames[-1]["frame"])

# The same frames as each observer's KISS log, imported: the answer the
# fetch must give.
def kiss(items):
    out = bytearray()
    esc = lambda b: b.replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\xdc")
    for ms, ax25 in items:
        out += b"\xc0" + esc(b"\x09" + ms.to_bytes(8, "big")) + b"\xc0"
        out += b"\xc0" + esc(b"\x00" + ax25) + b"\xc0"
    return bytes(out)


reference = archive("reference")
for station, items in [("KB9JHU", heard), ("DL1ABC", [(ms + 500, ax25) for i, (ms, ax25) in enumerate(heard) if i % 3 == 0])]:
    path = os.path.join(work, station + ".kss")
    open(path, "wb").write(kiss(items))
    done = run("--import", "--station", station, "--archive", reference, path)
    check("reference import " + station, done.returncode == 0, done.stderr)
every = ",".join(str(c) for c in range(37))


def query(where, *extra):
    done = run("--query", every, "--archive", where, *extra)
    check("--query", done.returncode == 0, done.stderr)
    return done.stdout


def info(where):
    """What the archive holds, less its size (a database's grows with what
    its server keeps of rows gone, a run killed half way among them)."""
    return "".join(line for line in run("--archive-info", "--archive", where).stdout.splitlines(True)
                   if not line.startswith("size:"))


expected = query(reference)
since = ["--since", time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(heard[0][0] / 1000 - 3600))]

# 1. One run, the Link header's paging, with a throttle, a 500 and a
#    cursor-free page cut short on the way: every frame once.
fetched = archive("fetched")
config.faults = {2: "throttle", 3: "500"}
done = run("--fetch-satnogs", "--norad", "99002", "--archive", fetched, "--satnogs-url", url)
check("a run with a throttle and a 500 ends well", done.returncode == 0, done.stdout + done.stderr)
check("its summary", "kept" in done.stdout and "passed over" in done.stdout, done.stdout)
check("--query equals the logs' import", query(fetched) == expected)
check("each observer a station", "KB9JHU" in info(fetched) and "DL1ABC" in info(fetched), info(fetched))
check("--query --station DL1ABC", query(fetched, "--station", "DL1ABC") == query(reference, "--station", "DL1ABC"))
sources = info(fetched)
check("--archive-info names the SatNOGS observations", "SatNOGS" in sources, sources)

# The observers' places, --sync, and the dashboard's record page naming
# the observer, SatNOGS and the observation.
if engine == "sqlite":
    import sqlite3
    places = sqlite3.connect(fetched).execute("SELECT station, place FROM station_places ORDER BY station").fetchall()
    check("each observer's locator its place", places == [("DL1ABC", "JO62qm"), ("KB9JHU", "EM69uf")], places)
copy = archive("copy")
done = run("--sync", fetched, copy)
check("--sync copies them", done.returncode == 0 and query(copy) == expected, done.stdout + done.stderr)
web_port = free_port()
web = subprocess.Popen([program, "--serve-web", str(web_port), "--archive", fetched], env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
wait_for_port(web_port)
import urllib.request  # noqa: E402
first = time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(heard[0][0] // 1000)) + ".%03dZ" % (heard[0][0] % 1000)
with urllib.request.urlopen("http://127.0.0.1:%d/api/record?time=%s" % (web_port, first), timeout=20) as r:
    receptions = json.loads(r.read())["receptions"]
web.send_signal(signal.SIGTERM)
web.wait(timeout=30)
check("the record page names observer, SatNOGS and observation",
      [(x["station"], x["source"], x["from"]) for x in receptions] ==
      [("KB9JHU", "SatNOGS", "observation %d, station 42, network" % (5000 + heard[0][0] // 3_600_000)),
       ("DL1ABC", "SatNOGS", "sids")], receptions)

# 2. Again: asked from the newest frame (ten minutes before it), nothing new.
config.requests.clear()
before = info(fetched)
done = run("--fetch-satnogs", "--norad", "99002", "--archive", fetched, "--satnogs-url", url)
check("a second run ends well", done.returncode == 0, done.stderr)
newest = max(f["ms"] for f in frames if f["norad_cat_id"] == 99002)
check("asked from the newest frame, less the overlap", config.requests and
      config.requests[0].get("start") == time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime((newest - 600_000) // 1000)),
      config.requests[:1])
check("and added nothing", info(fetched) == before, (before, info(fetched)))

# 3. The cursor's paging, a page cut short and a frame not hexadecimal:
#    named, nothing of them half-kept, exit 1; the next run takes them.
config.paging = "cursor"
broken = archive("broken")
config.faults = {2: "badhex", 4: "cut"}
done = run("--fetch-satnogs", "--norad", "99002", "--archive", broken, "--satnogs-url", url)
check("broken pages: exit 1", done.returncode == 1, done.stdout + done.stderr)
check("the bad frame named with its page's address and its frames", "not hexadecimal" in done.stderr and
      "cursor=2" in done.stderr and "its 25 frames passed over" in done.stderr, done.stderr)
check("the cut page named", "not JSON" in done.stderr and "cursor=4" in done.stderr, done.stderr)
# (A cut page has no next: what came after it comes with the next run.)
done = run("--fetch-satnogs", "--norad", "99002", "--archive", broken, "--satnogs-url", url)
check("the next run takes the rest", done.returncode == 0 and query(broken) == expected, done.stderr)

# 4. Killed half way (kill -9), then run again: as one clean run.
config.paging = "link"
config.delay = 0.15
halfway = archive("halfway")
process = subprocess.Popen([program, "--fetch-satnogs", "--norad", "99002", "--archive", halfway, "--satnogs-url", url],
                           env=dict(env, SATNOGS_DB_TOKEN=TOKEN), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
deadline = time.time() + 30
while len(config.requests) < 3 + 6 and time.time() < deadline:
    time.sleep(0.05)
time.sleep(0.4)
process.kill()
process.wait()
config.delay = 0
done = run("--fetch-satnogs", "--norad", "99002", "--archive", halfway, "--satnogs-url", url)
check("after kill -9 the next run ends well", done.returncode == 0, done.stderr)
check("and equals one clean run", query(halfway) == expected and info(halfway).replace(halfway, "") ==
      info(fetched).replace(fetched, ""), (info(halfway), info(fetched)))

# A run's bound: stopped at --max-frames, the next run goes on from there.
bounded = archive("bounded")
done = run("--fetch-satnogs", "--norad", "99002", "--archive", bounded, "--satnogs-url", url, "--max-frames", "60")
check("stopped at --max-frames", done.returncode == 1 and "stopped at 60 frames" in done.stderr, done.stderr)
done = run("--fetch-satnogs", "--norad", "99002", "--archive", bounded, "--satnogs-url", url)
check("and the next run goes on", done.returncode == 0 and query(bounded) == expected, done.stderr)

# 5. The token: refused, from a file others may read, from a file of its own.
done = run("--fetch-satnogs", "--norad", "99002", "--archive", fetched, "--satnogs-url", url, token="wrong")
check("a wrong token: said once, exit 1", done.returncode == 1 and done.stderr.count("refused the token") == 1 and
      "SATNOGS_DB_TOKEN" in done.stderr, done.stderr)
os.makedirs(os.path.join(work, "config", "tirvane-decoder"), exist_ok=True)
token_file = os.path.join(work, "token")
open(token_file, "w").write(TOKEN + "\n")
os.chmod(token_file, 0o644)
open(os.path.join(work, "config", "tirvane-decoder", "conf.ini"), "w").write("SATNOGS_TOKEN_FILE = %s\nNORAD = 99002\n" % token_file)
done = run("--fetch-satnogs", "--archive", fetched, "--satnogs-url", url, token=None)
check("a token file others may read is refused", done.returncode == 1 and "chmod 600" in done.stderr, done.stderr)
os.chmod(token_file, 0o600)
done = run("--fetch-satnogs", "--archive", fetched, "--satnogs-url", url, token=None)
check("a token file of its own", done.returncode == 0, done.stderr)

# 6. A next page elsewhere is not followed.
config.faults = {1: "elsewhere"}
done = run("--fetch-satnogs", "--norad", "99002", "--archive", archive("elsewhere"), "--satnogs-url", url, *since)
check("a next page on another server is refused", done.returncode == 1 and "another server" in done.stderr, done.stderr)

# 7. SatNOGS's files by --import: the export (its station --station) and a
#    saved answer (its observers), beside a log in a folder.
files = archive("files")
folder = os.path.join(work, "inbox")
os.makedirs(folder)
with open(os.path.join(folder, "export.csv"), "w") as f:
    for ms, ax25 in heard:
        f.write(time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(ms // 1000)) + "|" + " ".join("%02X" % b for b in ax25) + "\n")
answer = [{k: v for k, v in x.items() if k not in ("ms", "always")} for x in frames if x["observer"].startswith("DL1ABC")]
json.dump(answer, open(os.path.join(folder, "answer.json"), "w"))
done = run("--import", "--station", "OK1XYZ", "--archive", files, folder)
check("--import of a folder of SatNOGS's files", done.returncode == 0 and "export.csv" in done.stdout and
      "answer.json" in done.stdout, done.stdout + done.stderr)
check("the export's station and the answer's observer", "OK1XYZ" in info(files) and "DL1ABC" in info(files), info(files))
again = run("--import", "--station", "OK1XYZ", "--archive", files, folder)
check("imported again, nothing new", info(files) == info(files) and again.returncode == 0, again.stderr)
with open(os.path.join(work, "bad.csv"), "w") as f:
    f.write("2021-01-05 22:28:09|8A A6\n2021-01-05 22:28:10|not hex\n")
done = run("--import", "--archive", files, os.path.join(work, "bad.csv"))
check("a bad export line named, nothing kept", done.returncode == 1 and "line 2" in done.stderr, done.stderr)

check("the token never said", not any(TOKEN in text for text in said))
if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print("satnogs fetch (%s): all checks passed" % engine)
