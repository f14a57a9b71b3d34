"""What the zvds view tests share: checks, the tool under test, an HTTP
client that sends exactly the bytes it is given, and a headless Chromium
driven through chromedriver."""
import base64
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import time
import urllib.error
import urllib.request
import zlib

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def section(run, *args):
    """Runs one group of checks; an exception fails it and the others go on
    (against a broken server one attack may take the tool down). No view it
    started outlives it."""
    try:
        run(*args)
    except Exception as e:  # noqa: BLE001 - any failure is reported, not raised
        check(False, "%s ended early: %r" % (run.__name__, e))
    for view in View.started:
        if view.running():
            view.end(signal.SIGTERM)


def wait_for(predicate, seconds=60, step=0.1):
    # Generous: the CI machine is small and shared.
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class View:
    """zvds view running on a free port."""
    started = []

    def __init__(self, zvds, work, *args):
        View.started.append(self)
        name = os.path.join(work, "view-%d" % len(View.started))
        self.out = open(name + ".out", "w+")
        self.err = open(name + ".err", "w+")
        self.proc = subprocess.Popen([zvds, "view"] + list(args) + ["--port", "0"],
                                     stdout=self.out, stderr=self.err)
        line = wait_for(lambda: "http://" in self.text() and self.text(), 60)
        if not line:
            raise SystemExit("zvds view printed no address:\n" + self.text() + self.errors())
        self.url = line[line.index("http://"):].split()[0].rstrip("/")
        self.port = int(self.url.rsplit(":", 1)[1])
        self._token = None

    def text(self):
        self.out.seek(0)
        return self.out.read()

    def errors(self):
        self.err.seek(0)
        return self.err.read()

    def running(self):
        return self.proc.poll() is None

    def get(self, path):
        with urllib.request.urlopen(self.url + path, timeout=30) as r:
            return r.read().decode()

    def json(self, path):
        return json.loads(self.get(path))

    def status_of(self, path):
        """The HTTP status of a GET, and the answer's text."""
        try:
            with urllib.request.urlopen(self.url + path, timeout=30) as r:
                return r.status, r.read().decode()
        except urllib.error.HTTPError as e:
            return e.code, e.read().decode()

    def token(self):
        """The per-run token, as a script finds it: in the served page."""
        if self._token is None:
            found = re.search(r'<meta name="zvds-token" content="([^"]*)">', self.get("/"))
            self._token = found.group(1) if found else ""
        return self._token

    def post(self, path):
        req = urllib.request.Request(self.url + path, data=b"", method="POST",
                                     headers={"X-Zvds-Token": self.token()})
        with urllib.request.urlopen(req, timeout=30) as r:
            return json.loads(r.read().decode())

    def end(self, sig=None):
        if sig is not None and self.running():
            self.proc.send_signal(sig)
        try:
            return self.proc.wait(60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return None


class Answer:
    def __init__(self, status, headers, body):
        self.status, self.headers, self.body = status, headers, body

    def json(self):
        try:
            return json.loads(self.body.decode())
        except ValueError:
            return {}


def raw(port, data, timeout=10):
    """Sends `data` as it is and reads the answer until the server closes;
    None when there is no whole answer within `timeout` seconds."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        end = time.time() + timeout
        try:
            s.sendall(data)
        except OSError:
            pass  # refused before all of it was taken: the answer tells why
        got = b""
        while time.time() < end:
            s.settimeout(max(0.01, end - time.time()))
            try:
                chunk = s.recv(65536)
            except socket.timeout:
                return None
            except OSError:
                break
            if not chunk:
                break
            got += chunk
    head, _, body = got.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    if not lines[0].startswith("HTTP/1.1 "):
        return None
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return Answer(int(lines[0].split()[1]), headers, body)


def request(port, method, path, headers=None, body=b"", host=None):
    """A request's bytes; Host is 127.0.0.1:port unless given (False: no Host).
    It asks to close the connection after the answer, which zvds view always
    does: the answer is whole when the server closes."""
    lines = ["%s %s HTTP/1.1" % (method, path), "Connection: close"]
    if host is not False:
        lines.append("Host: " + (host or "127.0.0.1:%d" % port))
    for name, value in (headers or {}).items():
        lines.append("%s: %s" % (name, value))
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + body


class Browser:
    """A headless Chromium session through chromedriver."""

    def __init__(self, chromium, chromedriver, work, extra_args=()):
        self.session = None
        # A port found free may be taken by another program before the driver
        # binds it (tests run side by side): a driver that ends is started
        # again on another.
        for _ in range(5):
            self.port = free_port()
            self.driver = subprocess.Popen([chromedriver, "--port=%d" % self.port],
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: self.driver.poll() is not None or self._ready(), 60)
            if self.driver.poll() is None:
                break
        else:
            raise SystemExit("chromedriver did not start: every port tried was taken")
        profile = os.path.join(work, "chromium-profile")
        shutil.rmtree(profile, ignore_errors=True)
        args = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-dev-shm-usage", "--window-size=1280,900",
                "--user-data-dir=" + profile] + list(extra_args)
        caps = {"capabilities": {"alwaysMatch": {
            "browserName": "chrome", "goog:loggingPrefs": {"browser": "ALL"},
            "goog:chromeOptions": {"binary": chromium, "args": args}}}}
        self.session = self.call("POST", "/session", caps)["sessionId"]
        self.base = "/session/" + self.session

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), data=data,
                                     method=method, headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=120) as r:
            return json.loads(r.read().decode())["value"]

    def _ready(self):
        try:
            return self.call("GET", "/status")["ready"]
        except Exception:  # noqa: BLE001 - not up yet
            return False

    def open(self, url):
        self.call("POST", self.base + "/url", {"url": url})

    def script(self, text, *args):
        return self.call("POST", self.base + "/execute/sync", {"script": text, "args": list(args)})

    def async_script(self, text, *args):
        return self.call("POST", self.base + "/execute/async", {"script": text, "args": list(args)})

    def screenshot(self):
        return base64.b64decode(self.call("GET", self.base + "/screenshot"))

    def log(self):
        """The browser's console and network messages since the last call."""
        return self.call("POST", self.base + "/se/log", {"type": "browser"})

    def close(self):
        if self.session:
            try:
                self.call("DELETE", self.base)
            except Exception:  # noqa: BLE001 - the browser may be gone already
                pass
        self.driver.terminate()
        self.driver.wait(30)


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
    raw_rows, stride, rows, prev = zlib.decompress(idat), width * channels, [], None
    for y in range(height):
        kind = raw_rows[y * (stride + 1)]
        line = bytearray(raw_rows[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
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
