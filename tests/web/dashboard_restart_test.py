#!/usr/bin/python3
"""The dashboard on a PostgreSQL server that restarts: the open page says
that the archive is unreachable while the server is down, and comes back
by itself, with what was kept meanwhile, once it is up again. The server
is one of this test's own (a restart would break the others' tests).

Usage: dashboard_restart_test.py PROGRAM TEST_POSTGRES SAMPLE_LOG
"""
import atexit
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sids_receiver_test_kit import free_port, wait_for_port  # noqa: E402

from browser import headless_chromium  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

program, test_postgres, sample = sys.argv[1:4]
work = tempfile.mkdtemp(prefix="dashboard-restart-")
atexit.register(shutil.rmtree, work, ignore_errors=True)
state = os.path.join(work, "postgres")
subprocess.run([test_postgres, "start", state], check=True, capture_output=True)
atexit.register(lambda: subprocess.run([test_postgres, "stop", state], capture_output=True))
pid, port, folder, user, password = open(state).read().split()
env = dict(os.environ, PGPASSWORD=password, LC_ALL="C", XDG_CONFIG_HOME=os.path.join(work, "config"),
           XDG_DATA_HOME=os.path.join(work, "data"))
archive = "postgresql://%s@127.0.0.1:%s/postgres" % (user, port)
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s %s" % (what, detail))
        print("FAILED:", what, detail, file=sys.stderr)


def postgres_down():
    os.kill(int(pid), signal.SIGINT)  # a fast shutdown
    for _ in range(200):
        try:
            os.kill(int(pid), 0)
        except OSError:
            return
        time.sleep(0.05)


def postgres_up():
    """The same server again, on its port, as its starter ran it."""
    global pid
    command = ["/usr/lib/postgresql/15/bin/postgres", "-D", folder + "/data", "-p", port, "-c",
               "listen_addresses=127.0.0.1", "-c", "unix_socket_directories=" + folder, "-c", "fsync=off"]
    if os.geteuid() == 0:
        command = ["runuser", "-u", "postgres", "--"] + command
    log = open(os.path.join(folder, "server.log"), "a")
    server = subprocess.Popen(command, stdout=log, stderr=log, start_new_session=True)
    for _ in range(200):
        if subprocess.run(["pg_isready", "-q", "-h", "127.0.0.1", "-p", port]).returncode == 0:
            break
        time.sleep(0.1)
    # The starter stops the server by the pid in its state.
    found = subprocess.run(["head", "-1", folder + "/data/postmaster.pid"], capture_output=True, text=True).stdout
    pid = found.strip() or str(server.pid)
    with open(state, "w") as f:
        f.write(" ".join([pid, port, folder, user, password]) + "\n")


done = subprocess.run([program, "--import", "--station", "north", "--archive", archive, sample], env=env,
                      capture_output=True)
check("import", done.returncode == 0, done.stderr)
web_port = free_port()
server = subprocess.Popen([program, "--serve-web", str(web_port), "--archive", archive], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
atexit.register(lambda: server.poll() is None and os.kill(server.pid, signal.SIGKILL))
wait_for_port(web_port)

driver = headless_chromium(work)
atexit.register(driver.quit)
wait = WebDriverWait(driver, 20)
try:
    driver.get("http://127.0.0.1:%d/" % web_port)
    wait.until(lambda d: d.find_element(By.ID, "time").text not in ("", "–"))
    shown = driver.find_element(By.ID, "time").text
    postgres_down()
    wait.until(lambda d: d.find_element(By.ID, "problem").is_displayed())
    said = driver.find_element(By.ID, "problem").text
    check("the page says the archive is unreachable", "the archive is unreachable" in said, said)
    postgres_up()
    wait.until(lambda d: not d.find_element(By.ID, "problem").is_displayed())
    check("and comes back with the record shown", driver.find_element(By.ID, "time").text == shown)
except Exception as error:
    check("the browser", False, repr(error))
server.send_signal(signal.SIGTERM)
out, err = server.communicate(timeout=30)
check("SIGTERM ends it", server.returncode == 0, (server.returncode, err))
check("no password said", password not in out + err)
if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print("dashboard across a restart: all checks passed")
