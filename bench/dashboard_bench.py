#!/usr/bin/python3
"""The dashboard over an archive: /api/series of four channels over the
whole mission, a zoom step (a tenth of it), /api/latest, and the front
page's first draw in headless Chromium, beside --archive-info and --query
(one channel over the zoom step's range) of the same archive. Best of
five, in milliseconds.

Usage: dashboard_bench.py PROGRAM ARCHIVE
"""
import json
import os
import signal
import socket
import subprocess
import sys
import time
import urllib.request

program, archive = sys.argv[1], sys.argv[2]
env = dict(os.environ, LC_ALL="C")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def best(run, times=5):
    result = None
    for _ in range(times):
        t0 = time.perf_counter()
        run()
        dt = (time.perf_counter() - t0) * 1000
        result = dt if result is None else min(result, dt)
    return result


port = free_port()
server = subprocess.Popen([program, "--serve-web", str(port), "--archive", archive], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
for _ in range(100):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        break
    except OSError:
        time.sleep(0.1)
base = "http://127.0.0.1:%d" % port


def get(path):
    with urllib.request.urlopen(base + path, timeout=120) as answer:
        return answer.read()


try:
    latest = json.loads(get("/api/latest"))
    # The zoom step: the stretch of the tenth of the records in the middle
    # of the mission (records crowd into passes; a tenth of its time may
    # hold none).
    buckets = json.loads(get("/api/series?channels=0&points=1000"))["series"][0]["points"]
    total = sum(p[4] for p in buckets)
    seen, zoom_from, zoom_to = 0, None, None
    for p in buckets:
        seen += p[4]
        if zoom_from is None and seen >= total * 0.45:
            zoom_from = p[0]
        if zoom_to is None and seen >= total * 0.55:
            zoom_to = p[0] + 1
    span = max(1000, zoom_to - zoom_from)
    iso = lambda ms: time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(ms / 1000)) + ".000Z"
    series_ms = best(lambda: get("/api/series?channels=9,31,10,12&points=1600"))
    zoom_ms = best(lambda: get("/api/series?channels=9,31,10,12&points=1600&from=%s&to=%s" % (iso(zoom_from), iso(zoom_from + span))))
    latest_ms = best(lambda: get("/api/latest"))
    info_ms = best(lambda: subprocess.run([program, "--archive-info", "--archive", archive], env=env, capture_output=True))
    text = lambda ms: time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(ms / 1000))
    in_zoom = []
    def query():
        done = subprocess.run([program, "--query", "31", "--archive", archive, "--range",
                               text(zoom_from) + "," + text(zoom_from + span)], env=env, capture_output=True)
        in_zoom.append(done.stdout.count(b"\n") - 1)
    query_ms = best(query, times=3)
    draw_ms = None
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import WebDriverWait
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"]:
            options.add_argument(argument)
        driver = webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=options)
        try:
            def draw():
                driver.get("about:blank")
                driver.get(base + "/")
                WebDriverWait(driver, 30, poll_frequency=0.01).until(
                    lambda d: d.find_element(By.ID, "time").text not in ("", "–"))
            draw()  # the browser warmed up
            draw_ms = best(draw)
        finally:
            driver.quit()
    except ImportError:
        pass
    print("/api/series, four channels, the whole mission  %8.1f ms" % series_ms)
    print("/api/series, a zoom step (a tenth of the records, %d)  %8.1f ms" % (in_zoom[-1], zoom_ms))
    print("/api/latest                                    %8.1f ms" % latest_ms)
    if draw_ms is not None:
        print("the front page drawn in Chromium (from the request)  %8.1f ms" % draw_ms)
    print("beside: --archive-info %.1f ms, --query 31 over the zoom step's range %.1f ms" % (info_ms, query_ms))
finally:
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=30)
