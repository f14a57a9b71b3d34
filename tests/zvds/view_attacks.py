"""zvds view attacked: requests that only its own page may make, from
another Host, another origin or without the token; bodies past the cap;
event streams, trickling and idle connections by the dozen; and the same
attacks from pages in a headless Chromium (another local port, a file://
page, a name pointed at 127.0.0.1)."""
import http.server
import os
import signal
import socket
import threading
import time

from view_support import (Browser, View, check, raw, request, wait_for)


def guard_cases(port, token):
    """(what, method, path, headers, body, host, status): one row per request."""
    with_token = {"X-Zvds-Token": token, "Content-Length": "0"}
    other_host = "evil.example:%d" % port
    other_port = "http://127.0.0.1:%d" % (port + 1)
    return [
        ("another Host (DNS rebinding) reads no capture", "GET", "/api/capture", {}, b"",
         other_host, 421),
        ("another Host gets no page, nor its token", "GET", "/", {}, b"", other_host, 421),
        ("another Host stops nothing, even with the token", "POST", "/api/stop", with_token, b"",
         other_host, 421),
        ("a Host without the port", "GET", "/api/status", {}, b"", "127.0.0.1", 421),
        ("a request without a Host", "GET", "/api/status", {}, b"", False, 421),
        ("localhost:PORT is the page's own", "GET", "/api/status", {}, b"",
         "localhost:%d" % port, 200),
        ("stop without the token", "POST", "/api/stop", {"Content-Length": "0"}, b"", None, 403),
        ("stop with a wrong token", "POST", "/api/stop",
         {"X-Zvds-Token": "0" * len(token), "Content-Length": "0"}, b"", None, 403),
        ("stop with the token, from another local port", "POST", "/api/stop",
         dict(with_token, Origin=other_port), b"", None, 403),
        ("a request another site's page made (fetch metadata)", "POST", "/api/stop",
         dict(with_token, **{"Sec-Fetch-Site": "same-site"}), b"", None, 403),
        ("another site's page reads no capture (fetch metadata)", "GET", "/api/capture",
         {"Sec-Fetch-Site": "cross-site", "Sec-Fetch-Mode": "no-cors"}, b"", None, 403),
        ("a link from another site opens the page", "GET", "/",
         {"Sec-Fetch-Site": "cross-site", "Sec-Fetch-Mode": "navigate",
          "Sec-Fetch-Dest": "document"}, b"", None, 200),
        ("GET on a POST route", "GET", "/api/quit", {}, b"", None, 405),
        ("POST on a GET route", "POST", "/api/capture", with_token, b"", None, 405),
        ("PUT", "PUT", "/api/stop", with_token, b"", None, 405),
        ("OPTIONS: no preflight is answered", "OPTIONS", "/api/stop",
         {"Access-Control-Request-Method": "POST"}, b"", None, 405),
        ("an unknown path", "GET", "/api/nothing", {}, b"", None, 404),
        ("a path that is not UTF-8", "GET", "/%FF%FE", {}, b"", None, 404),
        ("?capture= with no number", "GET", "/api/capture?capture=abc", {}, b"", None, 400),
        ("?capture= empty", "GET", "/capture.csv?capture=", {}, b"", None, 400),
        ("?capture= negative", "GET", "/capture.svg?capture=-1", {}, b"", None, 400),
        ("?capture= a fraction", "GET", "/api/capture?capture=1.5", {}, b"", None, 400),
        ("?capture= past 64 bits", "GET", "/api/capture?capture=18446744073709551616", {}, b"",
         None, 400),
        ("?capture= never taken", "GET", "/api/capture?capture=999999", {}, b"", None, 404),
        ("?capture=0, never a capture", "GET", "/capture.csv?capture=0", {}, b"", None, 404),
        ("a 200 MB body is refused from its length, before it is sent", "POST", "/api/stop",
         dict(with_token, **{"Content-Length": "200000000"}), b"x" * 1000, None, 413),
        ("a body just past the cap", "POST", "/api/stop",
         dict(with_token, **{"Content-Length": "4097"}), b"x" * 4097, None, 413),
        ("a body without a length (chunked)", "POST", "/api/stop",
         {"X-Zvds-Token": token, "Transfer-Encoding": "chunked"}, b"5\r\nhello\r\n0\r\n\r\n",
         None, 411),
        ("two lengths", "POST", "/api/stop",
         {"X-Zvds-Token": token, "Content-Length": "0\r\nContent-Length: 5"}, b"", None, 400),
        ("a body within the cap", "POST", "/api/run",
         dict(with_token, **{"Content-Length": "4096"}), b"x" * 4096, None, 200),
        ("a POST without a body or length answers at once", "POST", "/api/run",
         {"X-Zvds-Token": token}, b"", None, 200),
        # Last: a server that lets them through ends here.
        ("quit with the token, from a file:// page", "POST", "/api/quit",
         dict(with_token, Origin="null"), b"", None, 403),
        ("a public site's form POST (text/plain) quits nothing", "POST", "/api/quit",
         {"Origin": "https://evil.example", "Content-Type": "text/plain",
          "Content-Length": "4"}, b"x=y\n", None, 403),
    ]


def requests_refused(zvds, work, family, address, channel):
    view = View(zvds, work, family, address, channel, "--sim", "--interval", "600")
    wait_for(lambda: view.json("/api/status")["captures"] >= 1)
    for what, method, path, headers, body, host, status in guard_cases(view.port, view.token()):
        answer = raw(view.port, request(view.port, method, path, headers, body, host), timeout=5)
        got = answer.status if answer else None
        extra = ""
        if answer and status >= 400:
            extra = " (%s)" % answer.json().get("error")
        if status == 405 and answer:
            extra += " Allow: %s" % answer.headers.get("allow")
        check(got == status and (status != 405 or "allow" in answer.headers),
              "%s: %s %s -> %s%s" % (what, method, path, got, extra))
    state = view.json("/api/status")
    check(view.running() and state["running"],
          "after every refused request the view still reads, as it did")

    for what, path, host in (("the page", "/", None), ("a refusal", "/", "evil.example")):
        answer = raw(view.port, request(view.port, "GET", path, host=host))
        policy = answer.headers.get("content-security-policy", "") if answer else ""
        check("frame-ancestors 'none'" in policy and "default-src 'none'" in policy and
              "http" not in policy and answer.headers.get("x-frame-options") == "DENY",
              "%s: no outside sources, never in a frame (%s)" % (what, policy))
    check(view.end(signal.SIGTERM) == 130, "the view ends on SIGTERM after the attacks")


def first_line(sock):
    sock.settimeout(10)
    got = b""
    try:
        while b"\r\n" not in got:
            chunk = sock.recv(256)
            if not chunk:
                break
            got += chunk
    except OSError:
        pass
    parts = got.split(b" ")
    return int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else None


def closed(sock):
    sock.setblocking(False)
    try:
        return sock.recv(4096) == b""
    except BlockingIOError:
        return False
    except OSError:
        return True


def get_page(port):
    """GET / as a browser would; its time, or None when it did not come whole."""
    start = time.time()
    answer = raw(port, request(port, "GET", "/"), timeout=5)
    ok = answer and answer.status == 200 and b"zvds-token" in answer.body
    return time.time() - start if ok else None


def stays_up(zvds, work, family, address, channel):
    view = View(zvds, work, family, address, channel, "--sim", "--interval", "0.5")
    streams = []
    for _ in range(40):
        sock = socket.create_connection(("127.0.0.1", view.port), timeout=10)
        sock.sendall(request(view.port, "GET", "/api/events"))
        streams.append(sock)
    answers = [first_line(s) for s in streams]
    check(answers.count(200) == 32 and answers.count(503) == 8,
          "40 event streams: 32 pages watch, the others are refused with 503 (%s)"
          % sorted(set(answers), key=str))

    # One header byte every 3 s on each.
    tricklers = [socket.create_connection(("127.0.0.1", view.port), timeout=10)
                 for _ in range(40)]
    started, stop = time.time(), threading.Event()

    def trickle():
        text = request(view.port, "GET", "/")
        for i in range(len(text)):
            for sock in tricklers:
                try:
                    sock.send(text[i:i + 1])
                except OSError:
                    pass
            if stop.wait(3):
                return
    thread = threading.Thread(target=trickle, daemon=True)
    thread.start()
    time.sleep(1)
    times = [get_page(view.port) for _ in range(3)]
    # Within a second, with room for a busy shared machine.
    check(all(t is not None and t < 2.0 for t in times),
          "40 event streams and 40 trickling connections: GET / still answers (%s s)"
          % ", ".join("-" if t is None else "%.3f" % t for t in times))
    gone = wait_for(lambda: all(closed(s) for s in tricklers), 20, 0.25)
    check(gone, "trickling connections are dropped (after %.1f s)" % (time.time() - started))
    stop.set()
    thread.join()
    for sock in tricklers:
        sock.close()

    idle = [socket.create_connection(("127.0.0.1", view.port), timeout=10) for _ in range(200)]
    time.sleep(0.5)
    took = get_page(view.port)
    check(took is not None and took < 2.0,
          "200 idle connections: the page still answers (%s s)" % took)
    for sock in idle + streams:
        sock.close()
    check(wait_for(lambda: view.json("/api/status").get("pages") == 0, 20),
          "closed pages give their places back")
    check(view.end(signal.SIGTERM) == 130, "the view ends on SIGTERM after the load")


class AttackerSite:
    """Pages on another local port that try to drive the view."""

    def __init__(self, view_url):
        pages = {
            # A no-cors fetch may POST without a preflight, but sends no custom
            # header; reading the page (for its token) is cross-origin.
            "/fetch.html": (
                "<script>const v = %r;"
                "fetch(v + '/', {mode: 'cors'}).then(r => r.text())"
                ".then(t => { document.title = 'read the page'; }, () => {})"
                ".then(() => fetch(v + '/api/stop', {method: 'POST', mode: 'no-cors'}))"
                ".catch(() => {}).finally(() => { if (!document.title) document.title = 'sent'; });"
                "</script>" % view_url),
            "/form.html": (
                "<form method='post' enctype='text/plain' action='%s/api/quit'>"
                "<input name='x' value='y'></form><script>document.forms[0].submit();</script>"
                % view_url),
        }

        class Pages(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 - the library's name
                body = pages.get(self.path, "").encode()
                self.send_response(200 if body else 404)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]
        self.fetch_page = pages["/fetch.html"]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def pages_refused(zvds, work, chromium, chromedriver, family, address, channel):
    view = View(zvds, work, family, address, channel, "--sim", "--interval", "600")
    attacker = AttackerSite(view.url)
    browser = Browser(chromium, chromedriver, work,
                      ["--host-resolver-rules=MAP evil.example 127.0.0.1"])

    def still_reading():
        return view.running() and view.json("/api/status")["running"]
    try:
        wait_for(lambda: view.json("/api/status")["captures"] >= 1)
        browser.open(attacker.url + "/fetch.html")
        title = wait_for(lambda: browser.script("return document.title"), 30)
        check(title == "sent" and still_reading(),
              "a page on another local port neither reads the page nor stops the view (%s)"
              % title)

        browser.open(attacker.url + "/form.html")
        wait_for(lambda: "/api/quit" in browser.script("return location.href"), 30)
        wait_for(lambda: browser.script("return document.readyState") == "complete", 30)
        check(still_reading(), "another site's form POST (text/plain) does not quit the view")

        page = os.path.join(work, "attack.html")
        with open(page, "w") as f:
            f.write(attacker.fetch_page)
        browser.open("file://" + page)
        title = wait_for(lambda: browser.script("return document.title"), 30)
        check(title == "sent" and still_reading(), "a file:// page does not stop the view")

        browser.open("http://evil.example:%d/api/status" % view.port)
        text = browser.script("return document.body ? document.body.innerText : ''")
        check('"captures"' not in text and "127.0.0.1:%d" % view.port in text,
              "a name pointed at 127.0.0.1 (DNS rebinding) reads no status: %s" % text)
    finally:
        browser.close()
        attacker.close()
