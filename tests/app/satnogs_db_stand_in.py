"""A stand-in for SatNOGS DB's telemetry API, answering as its documented
API and serializer do: GET /api/telemetry/?satellite=N&start=T&end=T
[&observer=NAME]&format=json with "Authorization: Token KEY"; newest first,
25 frames a page, the next page in a Link header with a bare JSON array,
or in a cursor's {"next", "previous", "results"}; 401 {"detail": "Invalid
token."} for a wrong token; 429 with Retry-After and the throttling
message. Faults are asked for by page number, each once.

Started in a thread of the test on a free loopback port: serve(config).
"""
import calendar
import json
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def iso(ms):
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(ms / 1000)) + ("Z" if ms % 1000 == 0 else ".%03d000Z" % (ms % 1000))


def parse(text):
    text = text.rstrip("Z")
    whole, _, part = text.partition(".")
    return calendar.timegm(time.strptime(whole, "%Y-%m-%dT%H:%M:%S")) * 1000 + int((part + "000")[:3] or 0)


class Config:
    def __init__(self, frames, token, paging="link"):
        self.frames = frames  # dicts as the serializer writes them, with "ms"
        self.token = token
        self.paging = paging
        self.faults = {}      # page number -> "throttle", "500", "cut", "badhex", "elsewhere"
        self.delay = 0.0      # seconds before each answer
        self.requests = []    # the queries asked, in order
        self.lock = threading.Lock()


def handler(config):
    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def answer(self, status, body, headers=()):
            data = body.encode() if isinstance(body, str) else body
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            q = dict(urllib.parse.parse_qsl(url.query))
            with config.lock:
                config.requests.append(q)
            time.sleep(config.delay)
            if url.path != "/api/telemetry/":
                return self.answer(404, '{"detail": "Not found."}')
            if self.headers.get("Authorization") != "Token " + config.token:
                return self.answer(401, '{"detail": "Invalid token."}')
            chosen = [f for f in config.frames if str(f["norad_cat_id"]) == q.get("satellite", str(f["norad_cat_id"]))
                      or f.get("always")]
            if "start" in q:
                chosen = [f for f in chosen if f["ms"] >= parse(q["start"])]
            if "end" in q:
                chosen = [f for f in chosen if f["ms"] <= parse(q["end"])]
            if "observer" in q:
                chosen = [f for f in chosen if f["observer"] == q["observer"]]
            chosen.sort(key=lambda f: -f["ms"])
            number = int(q.get("page", q.get("cursor", "1")))
            with config.lock:
                fault = config.faults.pop(number, None)
            if fault == "throttle":
                return self.answer(429, '{"detail":"Request was throttled. Expected available in 1 seconds."}',
                                   [("Retry-After", "1")])
            if fault == "500":
                return self.answer(500, "<h1>Server Error (500)</h1>")
            items = [{k: v for k, v in f.items() if k not in ("ms", "always")} for f in chosen[(number - 1) * 25:number * 25]]
            if fault == "badhex" and items:
                items[-1] = dict(items[-1], frame="ZZ" + items[-1]["frame"])
            more = number * 25 < len(chosen)
            base = "http://%s/api/telemetry/?" % ("elsewhere.invalid" if fault == "elsewhere" else self.headers["Host"])
            rest = {k: v for k, v in q.items() if k not in ("page", "cursor")}
            if config.paging == "cursor":
                nxt = base + urllib.parse.urlencode(dict(rest, cursor=number + 1)) if more else None
                body = json.dumps({"next": nxt, "previous": None, "results": items})
                headers = []
            else:
                body = json.dumps(items)
                headers = [("Link", '<%s>; rel="next"' % (base + urllib.parse.urlencode(dict(rest, page=number + 1))))] if more else []
            if fault == "cut":
                body = body[:len(body) // 2]
            return self.answer(200, body, headers)

    return Handler


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client killed half way (the test does it) is no fault of the server


def serve(config):
    server = Server(("127.0.0.1", 0), handler(config))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/api/" % server.server_address[1]
