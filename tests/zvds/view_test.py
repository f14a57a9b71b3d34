#!/usr/bin/env python3
"""zvds view end to end: the API against the simulated bench, capture
numbers, a busy port, a failing channel beside a good one; the attacks it
must refuse and the load it must stay up under (view_attacks.py); the page
in a headless Chromium driven by chromedriver (view_screen.py).

usage: view_test.py ZVDS CHROMIUM CHROMEDRIVER WORKDIR ROW SCALE"""
import json
import os
import signal
import subprocess
import sys

import view_attacks
import view_screen
from view_screen import csv_columns, csv_matches_capture
from view_support import View, check, failures, section, wait_for

ZVDS, CHROMIUM, CHROMEDRIVER, WORK, ROW, SCALE, IN_CODES = sys.argv[1:8]
# The family shown, from its tests' declaration: "<short>|<address>|<two
# channels>|<a channel that fails to read>|<part of that failure's message>";
# SCALE is the highest sample its plug-in's declaration gives.
FAMILY, ADDRESS, CHANNELS, BAD_CHANNEL, BAD_TEXT = ROW.split("|")
CH_A, CH_B = CHANNELS.split(",")


def samples_rows(csv):
    """The rows of a CSV of zvds read, header first, without its comment line."""
    return [line for line in csv.strip().split("\n") if not line.startswith("#")]


def samples_of(csv):
    """The channel columns of a CSV of zvds read: header and sample rows."""
    lines = samples_rows(csv)
    return [lines[0].split(",")[3:]] + [line.split(",")[3:] for line in lines[1:]]


def api_and_failures():
    # A long interval: capture 1 is taken at once, later ones only on request.
    view = View(ZVDS, WORK, FAMILY, ADDRESS, CH_A.lower(), CH_B, "--sim", "--interval", "600")
    first = wait_for(lambda: view.json("/api/status").get("captures", 0) >= 1 and
                     view.json("/api/capture"))
    check(first["capture"] == 1 and first["plugin"] == FAMILY and first["address"] == ADDRESS,
          "the first capture names plug-in and address")
    check(first["channels"] == [CH_A, CH_B] and "errors" not in first,
          "channel names in the instrument's spelling")
    probe = json.loads(subprocess.run([ZVDS, "probe", FAMILY, ADDRESS, "--sim", "--json"],
                                      capture_output=True, text=True, timeout=120).stdout)
    check(first["scale"] == int(SCALE) and "T" in first["time"], "code scale and time")
    # Named as zvds read and probe name it.
    check(first["plugin"] == probe["plugin"] and first["family"] == probe["family"] and
          probe["file"].endswith("/" + first["file"]),
          "plug-in, family and file named as probe names them")
    # Capture 1 is the bench as installed: what zvds read gives (checked
    # against the bench's waveforms by zvds_tool_tests), codes and, where the
    # family tells its scale, seconds and volts alike.
    read = subprocess.run([ZVDS, "read", FAMILY, ADDRESS, CH_A, CH_B, "--sim"],
                          capture_output=True, text=True, timeout=120)
    csv = view.get("/capture.csv?capture=1")
    check(read.returncode == 0 and samples_of(read.stdout) == samples_of(csv) and
          read.stdout.split("\n")[0] == csv.split("\n")[0],
          "the view's CSV of capture 1 is zvds read's: source, codes, seconds and volts")
    check(csv_matches_capture(csv, first), "the CSV of capture 1 holds the API's samples")
    if first.get("volts"):
        columns = csv_columns(read.stdout)
        volts = [[float(v) for v in columns[name + " volts"]] for name in (CH_A, CH_B)]
        check(all(abs(a - b) <= 1e-6 * max(1.0, abs(b))
                  for got, want in zip(first["volts"], volts) for a, b in zip(got, want)),
              "the API's volts are zvds read's")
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
    unknown = subprocess.run([ZVDS, "view", FAMILY, ADDRESS, "NOSUCH9", "--sim", "--port", "0"],
                             capture_output=True, text=True, timeout=120)
    check(unknown.returncode == 2, "an unknown channel is a usage error")


def capture_numbers():
    """?capture=N is capture N while it is kept (the last 16), else 404: never
    the latest in its place."""
    view = View(ZVDS, WORK, FAMILY, ADDRESS, CH_A, "--sim", "--interval", "0.05")
    wait_for(lambda: view.json("/api/status")["captures"] >= 24, 120)
    view.post("/api/stop")
    latest = view.json("/api/capture")
    number = latest["capture"]
    cases = [(number, 200), (number - 5, 200), (number - 15, 200), (number - 16, 404), (1, 404),
             (number + 1, 404), (number + 1000, 404), (0, 404)]
    for n, status in cases:
        got, text = view.status_of("/api/capture?capture=%d" % n)
        got_csv, csv = view.status_of("/capture.csv?capture=%d" % n)
        numbered = json.loads(text).get("capture") if got == 200 else "-"
        check(got == status and got_csv == status and (
            status != 200 or (numbered == n and samples_rows(csv)[1].startswith("%d," % n))),
            "capture %d of %d (%s): %s, numbered %s; its CSV: %s" % (
                n, number, "kept" if status == 200 else "dropped or never taken", got, numbered,
                got_csv))
    older = view.json("/api/capture?capture=%d" % (number - 5))
    check(older["samples"] != latest["samples"], "an older capture has its own samples")
    view.end(signal.SIGTERM)


def failing_channel():
    """A channel that cannot be read: the others are read and published, the
    failing one keeps its place with the plug-in's message; reading goes on."""
    bad = View(ZVDS, WORK, FAMILY, ADDRESS, CH_A, BAD_CHANNEL, "--sim", "--interval", "0.05")
    status = wait_for(lambda: (lambda s: s["failures"] >= 3 and s["captures"] >= 3 and s)(
        bad.json("/api/status")))
    check(bool(status) and BAD_TEXT in status["error"] and BAD_CHANNEL in status["error"],
          "a failed read's message on the API, reading goes on")
    capture = bad.json("/api/capture")
    check(capture["channels"] == [CH_A, BAD_CHANNEL] and len(capture["samples"][0]) > 1 and
          capture["samples"][1] is None and BAD_TEXT in capture["errors"][BAD_CHANNEL] and
          CH_A not in capture["errors"], "%s is read beside %s, which has its message"
          % (CH_A, BAD_CHANNEL))
    csv = bad.get("/capture.csv?capture=%d" % capture["capture"])
    columns = csv_columns(csv)
    check(csv_matches_capture(csv, capture) and set(columns[BAD_CHANNEL]) == {""} and
          len(columns[CH_A]) == len(capture["samples"][0]), "the CSV leaves the failed channel empty")
    check(bad.end(signal.SIGINT) == 130, "SIGINT ends the view")
    check(BAD_TEXT in bad.errors() and ADDRESS in bad.errors(),
          "a failed read's message in the output")

    # Nothing read at all: no capture, the failures counted.
    none = View(ZVDS, WORK, FAMILY, ADDRESS, BAD_CHANNEL, "--sim", "--interval", "0.05")
    status = wait_for(lambda: (lambda s: s["failures"] >= 3 and s)(none.json("/api/status")))
    check(bool(status) and status["captures"] == 0 and
          none.status_of("/api/capture")[0] == 404,
          "a read in which every channel fails is no capture")
    none.end(signal.SIGTERM)


os.makedirs(WORK, exist_ok=True)
section(api_and_failures)
section(capture_numbers)
section(failing_channel)
section(view_attacks.requests_refused, ZVDS, WORK, FAMILY, ADDRESS, CH_A)
section(view_attacks.stays_up, ZVDS, WORK, FAMILY, ADDRESS, CH_A)
section(view_attacks.pages_refused, ZVDS, WORK, CHROMIUM, CHROMEDRIVER, FAMILY, ADDRESS, CH_A)
section(view_screen.page_in_browser, ZVDS, WORK, CHROMIUM, CHROMEDRIVER, FAMILY, ADDRESS, CH_A,
        CH_B, BAD_CHANNEL, BAD_TEXT, IN_CODES.split("|"))
if failures:
    print("%d failed" % len(failures))
    sys.exit(1)
