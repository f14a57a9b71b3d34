#!/usr/bin/env python3
"""zvds view end to end: the API against the simulated bench, a busy port,
a failing channel, and the page in a headless Chromium driven by chromedriver
(frames drawn, a screenshot that is not blank, the page's CSV = the API's).

usage: view_test.py ZVDS CHROMIUM CHROMEDRIVER WORKDIR"""
import base64
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time
import urllib.request
import zlib

ZVDS, CHROMIUM, CHROMEDRIVER, WORK, ROW, SCALE = sys.argv[1:7]
# The family shown, from its tests' declaration: "<short>|<address>|<two
# channels>|<a channel that fails to read>|<part of that failure's message>";
# SCALE is the highest sample its plug-in's declaration gives.
FAMILY, ADDRESS, CHANNELS, BAD_CHANNEL, BAD_TEXT = ROW.split("|")
CH_A, CH_B = CHANNELS.split(",")
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(predicate, seconds=60, step=0.1):
    # Generous: the CI machine is small and shared.
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


class View:
    def __init__(self, *args):
        self.out = open(os.path.join(WORK, "view-%d.out" % id(self)), "w+")
        self.err = open(os.path.join(WORK, "view-%d.err" % id(self)), "w+")
        self.proc = subprocess.Popen([ZVDS, "view"] + list(args), stdout=self.out, stderr=self.err)
        line = wait_for(lambda: "http://" in self.text() and self.text(), 60)
        if not line:
            raise SystemExit("zvds view printed no address:\n" + self.text() + self.errors())
        self.url = line[line.index("http://"):].split()[0]
        self.port = int(self.url.rstrip("/").rsplit(":", 1)[1])

    def text(self):
        self.out.seek(0)
        return self.out.read()

    def errors(self):
        self.err.seek(0)
        return self.err.read()

    def get(self, path):
        with urllib.request.urlopen(self.url.rstrip("/") + path, timeout=30) as r:
            return r.read().decode()

    def json(self, path):
        return json.loads(self.get(path))

    def post(self, path):
        req = urllib.request.Request(self.url.rstrip("/") + path, data=b"", method="POST")
        with urllib.request.urlopen(req, timeout=30) as r:
            return json.loads(r.read().decode())

    def end(self, sig=None):
        if sig is not None:
            self.proc.send_signal(sig)
        try:
            return self.proc.wait(60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return None


def capture_csv(capture):
    """The CSV that zvds read writes for this one capture."""
    rows = ["capture,time,index," + ",".join(capture["channels"])]
    for i in range(len(capture["samples"][0])):
        rows.append(",".join([str(capture["capture"]), capture["time"], str(i)] +
                             [str(s[i]) for s in capture["samples"]]))
    return "\n".join(rows) + "\n"


def without_comments(csv):
    """A CSV of zvds read without its comment line (where it came from)."""
    return "".join(line for line in csv.splitlines(True) if not line.startswith("#"))


def samples_of(csv):
    """The channel columns of a CSV of zvds read: header and sample rows."""
    lines = without_comments(csv).strip().split("\n")
    return [lines[0].split(",")[3:]] + [line.split(",")[3:] for line in lines[1:]]


def api_and_failures():
    # A long interval: capture 1 is taken at once, later ones only on request.
    view = View(FAMILY, ADDRESS, CH_A.lower(), CH_B, "--sim", "--port", "0", "--interval", "600")
    first = wait_for(lambda: view.json("/api/status").get("captures", 0) >= 1 and
                     view.json("/api/capture"))
    check(first["capture"] == 1 and first["family"] == FAMILY and first["address"] == ADDRESS,
          "the first capture names family and address")
    check(first["channels"] == [CH_A, CH_B], "channel names in the instrument's spelling")
    probe = json.loads(subprocess.run([ZVDS, "probe", FAMILY, ADDRESS, "--sim", "--json"],
                                      capture_output=True, text=True, timeout=120).stdout)
    check(first["scale"] == int(SCALE) and "T" in first["time"], "code scale and time")
    # Capture 1 is the bench as installed: what zvds read gives (checked
    # against the bench's waveforms by zvds_tool_tests).
    read = subprocess.run([ZVDS, "read", FAMILY, ADDRESS, CH_A, CH_B, "--sim", "--codes-only"],
                          capture_output=True, text=True, timeout=120)
    check(read.returncode == 0 and samples_of(read.stdout) == samples_of(capture_csv(first)),
          "the first capture's samples are the bench's")
    check(without_comments(view.get("/capture.csv?capture=1")) == capture_csv(first),
          "CSV of capture 1")
    svg = view.get("/capture.svg?capture=1")
    check(svg.startswith("<?xml") and "<path" in svg and ADDRESS in svg, "SVG of capture 1")
    channels = view.json("/api/channels")["channels"]
    offered = probe["channels"]
    check([c["name"] for c in channels] == [c["name"] for c in offered] and
          [c["points"] for c in channels] == [c["points"] for c in offered] and
          [c["name"] for c in channels if c["reading"]] == [CH_A, CH_B],
          "the channels offered, and which are read")

    # A second view on the same port says so and exits 2.
    busy = subprocess.run([ZVDS, "view", FAMILY, ADDRESS, "--sim", "--port", str(view.port)],
                          capture_output=True, text=True, timeout=120)
    check(busy.returncode == 2 and "busy" in busy.stderr, "a busy port: status 2 and a message")

    view.post("/api/single")
    second = wait_for(lambda: view.json("/api/status")["captures"] >= 2 and
                      view.json("/api/capture"))
    check(second["capture"] == 2 and not view.json("/api/status")["running"],
          "single: one capture, then stopped")
    check(second["samples"][0] != first["samples"][0], "the bench's signals move between captures")
    check(view.end(signal.SIGTERM) == 130 and "session closed" in view.text(),
          "SIGTERM closes the session")

    # A channel that cannot be read: the plug-in's message, and reading goes on.
    bad = View(FAMILY, ADDRESS, CH_A, BAD_CHANNEL, "--sim", "--port", "0", "--interval", "0.05")
    status = wait_for(lambda: (lambda s: s["failures"] >= 3 and s)(bad.json("/api/status")))
    check(bool(status) and BAD_TEXT in status["error"] and
          status["captures"] == 0, "a failed read's message on the API, reading goes on")
    check(bad.end(signal.SIGINT) == 130, "SIGINT ends the view")
    check(BAD_TEXT in bad.errors() and ADDRESS in bad.errors(),
          "a failed read's message in the output")
    unknown = subprocess.run([ZVDS, "view", FAMILY, ADDRESS, "NOSUCH9", "--sim", "--port", "0"],
                             capture_output=True, text=True, timeout=120)
    check(unknown.returncode == 2, "an unknown channel is a usage error")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def webdriver(port, method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=120) as r:
        return json.loads(r.read().decode())["value"]


def png_pixels(png):
    """(width, height, rows of RGB(A) tuples) of an 8-bit RGB or RGBA PNG."""
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        chunk = png[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG format"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], None
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        prev = prev or bytearray(stride)
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows, channels


def page_in_browser():
    view = View(FAMILY, ADDRESS, CH_A, CH_B, "--sim", "--port", "0", "--interval", "0.1")
    port = free_port()
    profile = os.path.join(WORK, "chromium-profile")
    shutil.rmtree(profile, ignore_errors=True)
    driver = subprocess.Popen([CHROMEDRIVER, "--port=%d" % port], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    session = None
    try:
        wait_for(lambda: _ready(port), 60)
        args = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-dev-shm-usage", "--window-size=1280,900", "--user-data-dir=" + profile]
        caps = {"capabilities": {"alwaysMatch": {"browserName": "chrome", "goog:chromeOptions": {
            "binary": CHROMIUM, "args": args}}}}
        session = webdriver(port, "POST", "/session", caps)["sessionId"]
        base = "/session/" + session

        def script(text):
            return webdriver(port, "POST", base + "/execute/sync", {"script": text, "args": []})

        webdriver(port, "POST", base + "/url", {"url": view.url})
        frames = wait_for(lambda: (lambda n: n >= 3 and n)(int(script(
            "const f = document.getElementById('frames'); return f ? f.dataset.frames : '0';"))), 90)
        check(bool(frames), "the page has drawn at least three captures (%s)" % frames)
        check(script("return document.getElementById('family').textContent + ' ' + "
                     "document.getElementById('address').textContent") == FAMILY + " " + ADDRESS,
              "the page names family and address")
        png = base64.b64decode(webdriver(port, "GET", base + "/screenshot"))
        with open(os.path.join(WORK, "view-screenshot.png"), "wb") as f:
            f.write(png)
        width, height, rows, channels = png_pixels(png)
        colours = set()
        for row in rows[::4]:
            for x in range(0, width * channels, channels * 2):
                colours.add(bytes(row[x:x + 3]))
        yellow = any(r > 200 and g > 190 and b < 80 for r, g, b in colours)
        cyan = any(r < 80 and g > 180 and b > 200 for r, g, b in colours)
        check(width > 400 and len(colours) > 20 and yellow and cyan,
              "the screenshot is not blank: %d colours, both trace colours" % len(colours))

        script("document.getElementById('stop').click(); return 0;")
        check(wait_for(lambda: script("return document.getElementById('mode').textContent")
                       == "STOP", 60), "the page's stop button stops the reader")
        shown = wait_for(lambda: (lambda s: s and s.get("capture"))(view.json("/api/status")))
        wait_for(lambda: script("return document.getElementById('save-csv').href")
                 .endswith("capture=%d" % shown), 60)
        href = script("return document.getElementById('save-csv').href")
        page_csv = webdriver(port, "POST", base + "/execute/async", {"script": (
            "const done = arguments[arguments.length - 1];"
            "fetch(document.getElementById('save-csv').href).then(r => r.text()).then(done);"),
            "args": []})
        api = view.json("/api/capture")
        check(href.endswith("capture=%d" % api["capture"]) and
              without_comments(page_csv) == capture_csv(api),
              "the page's CSV download matches /api/capture (%s; the latest is capture %d)"
              % (href, api["capture"]))
        script("document.getElementById('quit').click(); return 0;")
        check(view.end() == 0 and "session closed" in view.text(),
              "the page's quit ends the tool and closes the session")
    finally:
        if session:
            try:
                webdriver(port, "DELETE", "/session/" + session)
            except Exception:
                pass
        driver.terminate()
        driver.wait(30)
        if view.proc.poll() is None:
            view.end(signal.SIGTERM)


def _ready(port):
    try:
        return webdriver(port, "GET", "/status")["ready"]
    except Exception:
        return False


os.makedirs(WORK, exist_ok=True)
api_and_failures()
page_in_browser()
if failures:
    print("%d failed" % len(failures))
    sys.exit(1)
