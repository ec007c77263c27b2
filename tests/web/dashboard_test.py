#!/usr/bin/python3
"""The team's dashboard as a team reaches it, on one port with the SiDS
receiver (--serve-sids ... --web): its JSON API against --query and
--check-limits of the same archive, its errors, /metrics read by
Prometheus's own parser; then the pages in a real headless Chromium: the
front page's values are --query's of the newest record, a frame posted to
the receiver appears without a reload, a station named like markup shows
as those characters and runs nothing, the plots page opens the view of its
URL, and no page breaks its Content-Security-Policy.

On PostgreSQL (ENGINE postgres, the tests' own server that
TIRVANE_TEST_POSTGRES names) the receiver keeps the reports and a
dashboard of its own (--serve-web) reads them as a role that may only
SELECT.

Usage: dashboard_test.py PROGRAM SAMPLE_LOG sqlite|postgres [PICTURES_DIR]
The pictures (PNG, 1366x768 and 412x892) go to PICTURES_DIR, else into the
temporary folder, which is removed at the end.
"""
import atexit
import calendar
import csv
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sids_receiver_test_kit import frames_of, free_port, wait_for_port  # noqa: E402

from prometheus_client.parser import text_string_to_metric_families  # noqa: E402
from browser import headless_chromium  # noqa: E402
from selenium.common.exceptions import NoAlertPresentException  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

program, sample, engine = sys.argv[1], sys.argv[2], sys.argv[3]
work = tempfile.mkdtemp(prefix="dashboard-")
atexit.register(shutil.rmtree, work, ignore_errors=True)
pictures = sys.argv[4] if len(sys.argv) > 4 else work
os.makedirs(pictures, exist_ok=True)
env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
           LC_ALL="C")
viewer_env = env
if engine == "postgres":
    pid, pg_port, folder, user, password = open(os.environ["TIRVANE_TEST_POSTGRES"]).read().split()
    env["PGPASSWORD"] = password
    name = "dashboard_%d" % os.getpid()
    admin = "postgresql://%s@127.0.0.1:%s/" % (user, pg_port)

    def psql(database, sql):
        subprocess.run(["psql", "-q", admin + database, "-c", sql], env=env, check=True, capture_output=True)

    psql("postgres", "CREATE DATABASE " + name)
    archive = admin + name
else:
    archive = os.path.join(work, "archive.sqlite")
limits = os.path.join(work, "limits.ini")
with open(limits, "w") as f:
    f.write("[IMU Temp]\nwarning_high = 20\ncritical_high = 20.4\n[Nice Batt Voltage]\nwarning_low = 8.145\n")
layouts = os.path.join(work, "layouts")
os.makedirs(layouts)
with open(os.path.join(layouts, "team.layout"), "w") as f:
    f.write("[plot]\nchannel = Nice Batt Voltage\nchannel = 31\n[plot]\nchannel = 10\n")
with open(os.path.join(layouts, "broken.layout"), "w") as f:
    f.write("[plot]\nchannel = 99\n")
failures = []
HOSTILE = "<img src=x onerror=alert(1)>"


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s %s" % (what, detail))
        print("FAILED:", what, detail, file=sys.stderr)


def run(*args):
    return subprocess.run([program, *args], capture_output=True, env=env, check=False)


def start(*args, environment=env):
    server = subprocess.Popen([program, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment,
                              text=True)
    atexit.register(lambda: server.poll() is None and os.kill(server.pid, signal.SIGKILL))
    return server


port = free_port()
receiver = start("--serve-sids", "127.0.0.1:%d" % port, "--norad", "99002", "--archive", archive,
                 *(["--web", "--limits", limits, "--layouts", layouts] if engine == "sqlite" else []))
wait_for_port(port)
reports_base = "http://127.0.0.1:%d" % port
base, server = reports_base, receiver


def get(path, method="GET"):
    request = urllib.request.Request(base + path, method=method)
    try:
        with urllib.request.urlopen(request, timeout=20) as answer:
            return answer.status, answer.headers, answer.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read()


# The reports are of the last minutes, as a team's archive is: the front
# page shows them fresh, not greyed as stale.
START = (int(time.time()) // 60 - 10) * 60


def at(second, sep="T", end=".000Z"):
    return time.strftime("%Y-%m-%d" + sep + "%H:%M:%S", time.gmtime(START + second)) + end


def report(frame, station, second):
    fields = {"noradID": "99002", "source": station, "timestamp": at(second),
              "frame": frame, "locator": "longLat", "longitude": "13.4100E", "latitude": "52.5200N",
              "version": "4.4.0"}
    data = urllib.parse.urlencode(fields).encode("ascii")
    with urllib.request.urlopen(urllib.request.Request(reports_base + "/api/telemetry/", data=data), timeout=20) as answer:
        return answer.status


# The sample's frames but the last, reported by one station a second apart.
frames = frames_of(sample)
for i, frame in enumerate(frames[:-1]):
    check("report %d kept" % i, report(frame, "DK0ABC", i) == 200)

if engine == "postgres":
    # The dashboard reads as a role that may only SELECT (docs/web.md).
    viewer = "viewer_%d" % os.getpid()
    psql(name, "CREATE ROLE %s LOGIN PASSWORD 'viewer-pw'; GRANT CONNECT ON DATABASE %s TO %s; "
               "GRANT USAGE ON SCHEMA public TO %s; GRANT SELECT ON ALL TABLES IN SCHEMA public TO %s"
               % (viewer, name, viewer, viewer, viewer))
    atexit.register(lambda: subprocess.run(["psql", "-q", admin + "postgres", "-c",
                                            "DROP DATABASE IF EXISTS %s WITH (FORCE); DROP ROLE IF EXISTS %s"
                                            % (name, viewer)], env=env, capture_output=True))
    viewer_env = dict(env, PGPASSWORD="viewer-pw")
    web_port = free_port()
    server = start("--serve-web", str(web_port), "--archive", "postgresql://%s@127.0.0.1:%s/%s" % (viewer, pg_port, name),
                   "--limits", limits, "--layouts", layouts, environment=viewer_env)
    wait_for_port(web_port)
    base = "http://127.0.0.1:%d" % web_port


def query_rows(channels, extra=()):
    done = run("--query", channels, "--archive", archive, *extra)
    check("--query runs", done.returncode == 0, done.stderr.decode())
    return done.stdout


# /api/latest is --query's newest record.
status, headers, body = get("/api/latest")
check("latest answers", status == 200, status)
latest = json.loads(body)
every = ",".join(str(c) for c in range(37))
rows = list(csv.reader(io.StringIO(query_rows(every).decode()), delimiter=";"))
newest = rows[-1]
check("latest's time is the newest record's", latest["time"].replace("T", " ").replace("Z", " UTC") == newest[0],
      (latest["time"], newest[0]))
check("latest's stations", latest["stations"] == newest[1].split(","), (latest["stations"], newest[1]))
check("all 37 channels", [c["number"] for c in latest["channels"]] == list(range(37)))
for c in latest["channels"]:
    field = newest[2 + c["number"]]
    if field == "" or (c["number"] >= 34 and c["value"] is None and field == "0.00"):
        # No value; the CSV writes 0.00 where the station gave no pointing.
        check("channel %d has no value" % c["number"], c["value"] is None and c["text"] == "", c)
    else:
        check("channel %d's value" % c["number"], c["value"] is not None and abs(c["value"] - float(field)) < 0.006,
              (c, field))
check("names without their padding", latest["channels"][31]["name"] == "IMU Temp", latest["channels"][31])
check("the panel's groups", [g["caption"] for g in latest["groups"]][:3] == ["Platform", "CDH / Thermal", "Power"])
status, _, body = get("/api/latest?after=%d" % latest["timeMs"])
check("nothing newer: 204", status == 204 and body == b"", status)

# /api/records.csv is --query's bytes for the range.
frm, to = at(10), at(90)
status, headers, body = get("/api/records.csv?channels=9,31&from=%s&to=%s" % (frm, to))
expected = query_rows("9,31", ["--range", at(10, " ", "") + "," + at(90, " ", "")])
check("records.csv is --query's", status == 200 and body == expected, (status, body[:200], expected[:200]))

# /api/series: at most N points a channel, single records when few.
status, _, body = get("/api/series?channels=9,31&points=50")
series = json.loads(body)
check("series of two channels", status == 200 and [s["channel"] for s in series["series"]] == [9, 31], body[:200])
check("at most 50 points", all(len(s["points"]) <= 50 for s in series["series"]))
check("the limits as lines", series["series"][1]["limits"] == {"warning_high": 20, "critical_high": 20.4},
      series["series"][1]["limits"])
status, _, body = get("/api/series?channels=31&from=%s&to=%s&points=1000" % (frm, to))
points = json.loads(body)["series"][0]["points"]
check("single records in a short range", len(points) == len(expected.splitlines()) - 1 and
      all(p[4] == 1 and p[1] == p[2] == p[3] for p in points), points[:3])

# /api/alarms is --check-limits's, newest first.
status, _, body = get("/api/alarms")
alarms = json.loads(body)
done = run("--check-limits", "--limits", limits, "--archive", archive)
lines = done.stdout.decode().splitlines()
check("alarms are --check-limits's", status == 200 and alarms["count"] == len(lines) and len(lines) > 0,
      (alarms["count"], len(lines)))
check("newest first", [a["time"].replace("T", " ").replace("Z", " UTC") for a in alarms["alarms"]] ==
      [line.split(";")[0] for line in reversed(lines)])

# /api/record: the record, its frame as reported, who heard it.
status, _, body = get("/api/record?time=" + urllib.parse.quote(latest["time"]))
record = json.loads(body)
check("record answers", status == 200 and record["time"] == latest["time"], body[:200])
check("record's frame as reported", record.get("frame") == frames[-2], (record.get("frame"), frames[-2]))
check("record's reception by SiDS", [(r["station"], r["source"], r["time"]) for r in record.get("receptions", [])] ==
      [("DK0ABC", "SiDS", latest["time"])], record.get("receptions"))
status, _, body = get("/api/record?time=" + at(10).replace(".000Z", ".400Z"))
check("the nearest record", status == 200 and json.loads(body)["time"] == at(10), body[:120])
status, _, body = get("/api/record?time=2001-01-01T00:00:00Z")
check("no record near: 404", status == 404 and b"no record within" in body, body)

# /api/stations and /api/passes.
status, _, body = get("/api/stations")
stations = json.loads(body)["stations"]
check("stations", [(x["station"], x["place"], x["receptions"], x["onlyItHeard"]) for x in stations] ==
      [("DK0ABC", "52.52,13.41", len(rows) - 1, len(rows) - 1)], stations)
status, _, body = get("/api/passes")
passes = json.loads(body)["passes"]
check("one pass of every record", [(x["records"], x["stations"]) for x in passes] ==
      [(len(rows) - 1, [{"station": "DK0ABC", "records": len(rows) - 1}])], passes)
status, _, body = get("/api/passes?from=2020-01-01T00:00:00Z&to=2021-01-01T00:00:00Z")
check("passes of a year are refused", status == 400 and b"at most 31 days" in body, body)

# The layouts of --layouts DIR, by name only.
status, _, body = get("/api/layouts")
check("layouts", json.loads(body) == {"layouts": ["broken", "team"]}, body)
status, _, body = get("/api/layout?name=team")
check("a layout's plots", [p["channels"] for p in json.loads(body)["plots"]] == [[9, 31], [10]], body)
for name, code in [("..%2Fetc%2Fpasswd", 400), ("nothing", 404), ("broken", 500)]:
    status, _, body = get("/api/layout?name=" + name)
    check("layout " + name, status == code and layouts.encode() not in body, (status, body))

# Errors say which; only GET and HEAD.
for path, code, says in [("/api/series?channels=9,99", 400, "unknown channel"),
                         ("/api/series?channels=9&from=yesterday", 400, "from is not a time"),
                         ("/api/series?channels=9&from=%s&to=%s" % (to, frm), 400, "the other way"),
                         ("/api/series", 400, "channels are needed"),
                         ("/api/record?time=soon", 400, "time is needed"),
                         ("/api/nothing", 404, "no such thing"),
                         ("/static/../../etc/passwd", 404, ""),
                         ("/static/%2e%2e%2fetc%2fpasswd", 404, "")]:
    status, _, body = get(path)
    check(path, status == code and says in body.decode(errors="replace"), (status, body[:120]))
status, headers, _ = get("/api/latest", method="DELETE")
check("DELETE is 405", status == 405 and "GET" in (headers.get("Allow") or ""), status)
status, headers, _ = get("/api/latest", method="POST")
check("POST to the API is no report", status in (400, 405), status)
status, headers, body = get("/", method="HEAD")
check("HEAD of the page", status == 200 and body == b"" and int(headers["Content-Length"]) > 100, status)
check("pages forbid inline scripts", "script-src 'self'" in headers.get("Content-Security-Policy", ""))

# With the station's place and the elements: the passes are --passes's,
# the pointing of the station's receptions computed as --position computes
# it, and the front page names the next pass (the sample's own pass).
if engine == "sqlite":
    tle = os.path.join(os.path.dirname(sample), "tirvane-2.tle")
    orbit_archive = os.path.join(work, "sample.sqlite")
    subprocess.run([program, "--import", "--station", "north", "--archive", orbit_archive, sample], env=env,
                   check=True, capture_output=True)
    # A station that said by SiDS where it is, heard the sample's last frame.
    sids_port = free_port()
    sids = start("--serve-sids", "127.0.0.1:%d" % sids_port, "--norad", "99002", "--archive", orbit_archive)
    wait_for_port(sids_port)
    data = urllib.parse.urlencode({"noradID": "99002", "source": "OK1XYZ", "timestamp": "2014-11-17T12:04:22.000Z",
                                   "frame": frames[-1], "locator": "longLat", "longitude": "14.4200E",
                                   "latitude": "50.0900N"}).encode("ascii")
    with urllib.request.urlopen(urllib.request.Request("http://127.0.0.1:%d/" % sids_port, data=data), timeout=20) as r:
        check("the SiDS station's report kept", r.status == 200)
    sids.send_signal(signal.SIGTERM)
    sids.communicate(timeout=30)
    orbit_port = free_port()
    orbit = start("--serve-web", str(orbit_port), "--archive", orbit_archive, "--tle", tle, "--location", "JO62qm",
                  "--station", "north")
    wait_for_port(orbit_port)

    def orbit_get(path):
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (orbit_port, path), timeout=20) as answer:
            return json.loads(answer.read())

    day = orbit_get("/api/passes?from=2014-11-17T08:00:00Z&to=2014-11-17T12:48:00Z")
    expected = run("--passes", "--from", "2014-11-17 08:00:00", "--days", "0.2", "--tle", tle, "--location",
                   "JO62qm").stdout.decode().splitlines()
    def seconds(iso):  # to the nearest second, as --passes writes times
        whole = calendar.timegm(time.strptime(iso[:19], "%Y-%m-%dT%H:%M:%S")) + round(float("0" + iso[19:-1]))
        return time.strftime("%Y-%m-%d %H:%M:%S UTC", time.gmtime(whole))

    check("passes from the elements are --passes's",
          [(seconds(p["aos"]), seconds(p["los"])) for p in reversed(day["passes"])] ==
          [tuple(line.split(";")[:2]) for line in expected], (day["passes"], expected))
    heard = [p for p in day["passes"] if p["records"]]
    check("the sample's records in its passes", sum(p["records"] for p in heard) == 120 and
          all(0 < p["heard"] <= 1 for p in heard), heard)
    record = orbit_get("/api/record?time=2014-11-17T10:29:57.287Z")
    computed = record["receptions"][0]["computed"]
    before, after = [run("--position", t, "--tle", tle, "--location", "JO62qm").stdout.decode().split(";")
                     for t in ("2014-11-17 10:29:57", "2014-11-17 10:29:58")]
    between = lambda v, i: min(float(before[i]), float(after[i])) - 0.01 <= v <= max(float(before[i]), float(after[i])) + 0.01
    check("the pointing computed as --position computes it",
          between(computed["azimuth"], 1) and between(computed["elevation"], 2), (computed, before, after))
    nxt = orbit_get("/api/latest").get("nextPass")
    check("the next pass is named", nxt and nxt["station"] == "north" and nxt["aos"] < nxt["los"], nxt)
    # The SiDS station's place known: its next pass too, and its reception's
    # pointing computed from where it said it was.
    both = [p["station"] for p in orbit_get("/api/latest").get("nextPasses", [])]
    check("next passes over each station with a place", both == ["north", "OK1XYZ"], both)
    shared = orbit_get("/api/record?time=2014-11-17T12:04:21.735Z")["receptions"]
    prague = [r for r in shared if r["station"] == "OK1XYZ"]
    check("the SiDS station's pointing computed", prague and prague[0]["computed"] and
          prague[0]["source"] == "SiDS" and prague[0]["azimuth"] is None, shared)
    check("its passes", orbit_get("/api/passes?station=OK1XYZ&from=2014-11-17T11:00:00Z&to=2014-11-17T13:00:00Z")
          ["station"] == "OK1XYZ")
    orbit.send_signal(signal.SIGTERM)
    orbit.communicate(timeout=30)

# The browser: the front page, then a frame posted appears by itself.
driver = headless_chromium(work, log_console=True)
atexit.register(driver.quit)
driver.set_window_size(1366, 768)
wait = WebDriverWait(driver, 15)


def page_errors():
    return [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


try:
    started = time.monotonic()
    driver.get(base + "/")
    wait.until(lambda d: d.find_element(By.ID, "time").text not in ("", "–"))
    drawn = time.monotonic() - started
    check("the front page shows the newest time", driver.find_element(By.ID, "time").text == newest[0])
    shown = {row.find_element(By.CSS_SELECTOR, "td.name").text: row.find_element(By.CSS_SELECTOR, "td.value").text
             for row in driver.find_elements(By.CSS_SELECTOR, ".group tr")}
    for c in latest["channels"]:
        check("the page's %s" % c["name"], shown.get(c["name"]) == c["text"], (shown.get(c["name"]), c["text"]))
    imu = driver.find_element(By.XPATH, "//td[@class='name'][.='IMU Temp']/..")
    check("IMU Temp's level marked", imu.get_attribute("class") in ("warning", "critical"), imu.get_attribute("class"))
    driver.save_screenshot(os.path.join(pictures, "dashboard-front.png"))

    # The last frame, from a station named like markup, a minute later.
    check("hostile report kept", report(frames[-1], HOSTILE, len(frames) + 60) == 200)
    posted = time.monotonic()
    wait.until(lambda d: HOSTILE in d.find_element(By.ID, "stations").text)
    check("the frame appears within 2 s", time.monotonic() - posted < 2.5, time.monotonic() - posted)
    check("the name is text, not markup", not driver.find_elements(By.CSS_SELECTOR, "#stations img, main img"))

    # The newest record's page, from the front page's time: the frame and
    # who heard it, the name again as text.
    driver.find_element(By.ID, "time").click()
    wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#receptions tbody tr"))
    cells = [td.text for td in driver.find_elements(By.CSS_SELECTOR, "#receptions tbody td")]
    check("the record page names the station and SiDS", cells[:1] == [HOSTILE] and cells[-1] == "SiDS", cells)
    check("the record page shows the frame", driver.find_element(By.ID, "frame").text.replace(" ", "") == frames[-1])
    check("no markup on the record page", not driver.find_elements(By.CSS_SELECTOR, "main img"))
    driver.save_screenshot(os.path.join(pictures, "dashboard-record.png"))
    try:
        driver.switch_to.alert
        check("no script of the name ran", False)
    except NoAlertPresentException:
        pass
    errors = page_errors()
    check("the front page has no errors", not errors, errors)

    # The stations and the passes.
    # (The stations' parts are read again at most every two seconds.)
    def both_stations(d):
        if len(d.find_elements(By.CSS_SELECTOR, "#list tbody tr")) == 2:
            return True
        d.get(base + "/stations")
        time.sleep(0.3)
        return len(d.find_elements(By.CSS_SELECTOR, "#list tbody tr")) == 2
    driver.get(base + "/stations")
    wait.until(both_stations)
    names = [tr.find_element(By.TAG_NAME, "td").text for tr in driver.find_elements(By.CSS_SELECTOR, "#list tbody tr")]
    check("the stations page, the name as text", names == [HOSTILE, "DK0ABC"] or names == ["DK0ABC", HOSTILE], names)
    check("no markup on the stations page", not driver.find_elements(By.CSS_SELECTOR, "main img"))
    driver.get(base + "/passes")
    wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#list tbody tr"))
    driver.save_screenshot(os.path.join(pictures, "dashboard-passes.png"))

    # A layout's link opens its plots: two, the first of two channels.
    driver.get(base + "/?layout=team")
    wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, ".plot canvas")) == 2)
    titles = [h.text for h in driver.find_elements(By.CSS_SELECTOR, ".plot h2")]
    check("the layout's plots", len(titles) == 2 and "Nice Batt Voltage" in titles[0] and "IMU Temp" in titles[0],
          titles)
    check("the layout in the URL", driver.current_url.endswith("/plots?layout=team"), driver.current_url)
    driver.save_screenshot(os.path.join(pictures, "dashboard-layout.png"))

    # The plots page opens the view of its URL, also on a phone.
    view = "/plots?channels=9,31&from=%s&to=%s" % (frm, to)
    driver.get(base + view)
    wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, ".plot canvas")) == 2)
    check("the range of the URL", driver.find_element(By.ID, "range").text ==
          at(10, " ", ".000 UTC") + " to " + at(90, " ", ".000 UTC"), driver.find_element(By.ID, "range").text)
    check("the URL kept", driver.current_url.endswith(view), driver.current_url)
    check("CSV of the view", driver.find_element(By.ID, "csv").get_attribute("href").endswith(
        "/api/records.csv?channels=9%2C31&from=" + urllib.parse.quote(frm, safe="") + "&to=" +
        urllib.parse.quote(to, safe="")), driver.find_element(By.ID, "csv").get_attribute("href"))
    driver.save_screenshot(os.path.join(pictures, "dashboard-plots.png"))
    driver.get(base + "/plots?channels=9,31")
    wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, ".plot canvas")) == 2)
    errors = page_errors()
    check("the plots page has no errors", not errors, errors)
    # Every text at least 4.5:1 against what it stands on, light and dark.
    contrast_js = """
      const rgb = (c) => (c.match(/[\\d.]+/g) || []).map(Number);
      const lum = ([r, g, b]) => [r, g, b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; })
                                        .reduce((a, v, i) => a + v * [0.2126, 0.7152, 0.0722][i], 0);
      const background = (e) => { for (; e; e = e.parentElement) { const c = rgb(getComputedStyle(e).backgroundColor);
                                   if (c.length === 3 || c[3] > 0) return c.slice(0, 3); } return [255, 255, 255]; };
      let worst = 99, where = "";
      for (const e of document.querySelectorAll("h1, h2, a, td, th, span, p, label, button, nav")) {
        if (!e.textContent.trim() || !e.offsetParent) continue;
        const f = lum(rgb(getComputedStyle(e).color).slice(0, 3)), b = lum(background(e));
        const ratio = (Math.max(f, b) + 0.05) / (Math.min(f, b) + 0.05);
        if (ratio < worst) { worst = ratio; where = e.tagName + " " + e.className + " " + e.textContent.slice(0, 30); }
      }
      return [worst, where];"""
    for scheme in ("light", "dark"):
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
        for path in ("/", "/alarms", "/stations"):
            driver.get(base + path)
            time.sleep(0.5)
            worst, where = driver.execute_script(contrast_js)
            check("contrast on %s, %s" % (path, scheme), worst >= 4.5, (worst, where))
        if scheme == "dark":
            driver.get(base + "/")
            wait.until(lambda d: d.find_element(By.ID, "time").text not in ("", "–"))
            driver.save_screenshot(os.path.join(pictures, "dashboard-dark.png"))
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": "light"}]})

    driver.set_window_size(1920, 1080)
    driver.get(base + "/?kiosk=1")
    wait.until(lambda d: d.find_element(By.ID, "time").text not in ("", "–"))
    check("kiosk: no menu", not driver.find_element(By.TAG_NAME, "nav").is_displayed())
    driver.save_screenshot(os.path.join(pictures, "dashboard-kiosk.png"))
    driver.set_window_size(412, 892)
    driver.get(base + "/")
    wait.until(lambda d: d.find_element(By.ID, "time").text not in ("", "–"))
    wide = driver.execute_script("return document.documentElement.scrollWidth")
    check("the phone needs no sideways scrolling", wide <= 412, wide)
    driver.save_screenshot(os.path.join(pictures, "dashboard-phone.png"))
    driver.get(base + "/plots?channels=9,31")
    wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, ".plot canvas")) == 2)
    wide = driver.execute_script("return document.documentElement.scrollWidth")
    check("the phone's plots need no sideways scrolling", wide <= 412, wide)
    driver.save_screenshot(os.path.join(pictures, "dashboard-plots-phone.png"))
    print("front page drawn %.2f s after the request" % drawn)
except Exception as error:  # a wait that timed out: say where
    check("the browser", False, repr(error))

# /metrics, by Prometheus's own parser.
status, headers, body = get("/metrics")
families = {f.name: f for f in text_string_to_metric_families(body.decode())}
records = families["tirvane_records"].samples[0].value
check("metrics: records", records == len(rows), (records, len(rows)))
receptions = {s.labels["station"]: s.value for s in families["tirvane_receptions"].samples}
check("metrics: receptions by station", receptions == {"DK0ABC": len(rows) - 1, HOSTILE: 1}, receptions)
if engine == "sqlite":
    reports = {s.labels["answer"]: s.value for s in families["tirvane_sids_reports"].samples
               if s.name.endswith("_total")}
    check("metrics: SiDS reports", reports.get("kept") == len(frames), reports)
check("metrics: alarms", {s.labels["level"] for s in families["tirvane_alarms"].samples} == {"warning", "critical"})

for each in {receiver, server}:
    each.send_signal(signal.SIGTERM)
    out, err = each.communicate(timeout=30)
    check("SIGTERM ends it", each.returncode == 0, (each.returncode, err))
    for secret in (["viewer-pw", env["PGPASSWORD"]] if engine == "postgres" else []):
        check("no password said", secret not in out + err)
if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print("dashboard: all checks passed")
