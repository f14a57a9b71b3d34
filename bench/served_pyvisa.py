"""One waveform read per plug-in over pyvisa-py, side by side with the same
dialogue as a PyVISA script, both against the same instrument of the simulated
bench served on a pseudo-terminal.

Usage: served_pyvisa.py ZVDS [--captures N] [--rounds R]

For each plug-in the bench has (from `zvds scan --sim --json`), its first
instrument and first channel:
- ours: `zvds read PLUGIN COM1 CHANNEL --visa pyvisa --count N`, the plug-in
  over libzvds_pyvisa.so; one capture's time is the span of the captures'
  start times over N - 1 (the open and the channel list before the first
  capture are left out);
- the VISA calls of one capture, taken from `--trace` of a run of several,
  with the time they spent in libzvds_pyvisa.so (median over the captures),
  and the largest of them, the block read, per byte;
- script: those calls replayed by a PyVISA script on the served device (the
  resource's own methods: set_visa_attribute, flush, write_raw, read_raw for a
  read that ended at the termination character, read_bytes for one by count),
  timed per capture.
Rounds alternate the two, so that a change of the machine's load falls on
both; medians are printed.
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import pyvisa
from pyvisa import constants

CALL = re.compile(r'^(vi\w+)\((.*)\)(?: -> (.*?))? = (\w+)  ([0-9.]+) ms$')


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            i += 1
            out += {"n": b"\n", "r": b"\r", "t": b"\t"}.get(text[i], text[i].encode("latin-1"))
        else:
            out += c.encode("latin-1")
        i += 1
    return bytes(out)


def received(result):
    """The number of bytes a traced read got."""
    m = re.match(r"<(\d+) bytes", result)
    if m:
        return int(m.group(1))
    m = re.search(r"\.\.\. \((\d+) bytes\)$", result)
    if m:
        return int(m.group(1))
    return len(unescape(result[1:-1]))


def parse_trace(path):
    calls = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            m = CALL.match(line.rstrip("\n"))
            if m:
                calls.append(m.groups())
    return calls


def captures_of(many, count, one):
    """The calls of each capture in the trace of `count` captures: it has
    (count - 1) captures' calls more than the trace of one, and the captures
    lie between the opening and the closing (the trailing viClose calls)."""
    size = (len(many) - len(one)) // (count - 1)
    end = len(many)
    while end > 0 and many[end - 1][0] == "viClose":
        end -= 1
    begin = end - count * size
    return [many[begin + k * size:begin + (k + 1) * size] for k in range(count)]


def as_steps(calls):
    """The capture's calls as script steps."""
    steps = []
    for name, args, result, status, _ in calls:
        parts = [p.strip() for p in args.split(",")]
        if name == "viWrite":
            text = args[args.index('"') + 1:args.rindex('"')]
            steps.append(("write", unescape(text)))
        elif name == "viRead":
            count = received(result)
            steps.append(("read_raw" if status == "VI_SUCCESS_TERM_CHAR" else "read_bytes", count))
        elif name == "viSetAttribute":
            steps.append(("set", getattr(constants, parts[1]), int(parts[2])))
        elif name == "viGetAttribute":
            steps.append(("get", getattr(constants, parts[1])))
        elif name == "viFlush":
            steps.append(("flush", int(parts[1], 16)))
    return steps


def run_script(scope, steps):
    start = time.perf_counter()
    for step in steps:
        kind = step[0]
        if kind == "write":
            scope.write_raw(step[1])
        elif kind == "read_raw":
            scope.read_raw()
        elif kind == "read_bytes":
            scope.read_bytes(step[1])
        elif kind in ("set", "get"):
            # pyvisa-py refuses some attributes, as it did for the plug-in.
            try:
                if kind == "set":
                    scope.set_visa_attribute(step[1], step[2])
                else:
                    scope.get_visa_attribute(step[1])
            except pyvisa.errors.VisaIOError:
                pass
        elif kind == "flush":
            scope.flush(step[1])
    return time.perf_counter() - start


def capture_times(csv_path):
    starts = []
    seen = set()
    with open(csv_path) as f:
        next(f)
        for line in f:
            capture, stamp = line.split(",", 2)[:2]
            if capture not in seen:
                seen.add(capture)
                # 2026-12-11T18:36:52.640Z
                hms = stamp[11:-1].split(":")
                starts.append(int(hms[0]) * 3600 + int(hms[1]) * 60 + float(hms[2]))
    return starts


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    zvds = args[0]
    captures = int(args[args.index("--captures") + 1]) if "--captures" in args else 40
    rounds = int(args[args.index("--rounds") + 1]) if "--rounds" in args else 5
    work = tempfile.mkdtemp()
    scan = json.loads(subprocess.run([zvds, "scan", "--sim", "--json"], check=True,
                                     capture_output=True, text=True).stdout)
    chosen = {}
    for row in scan:
        if not row["address"].startswith("DEV"):
            continue
        for p in row["plugins"]:
            chosen.setdefault(p["plugin"], (row["address"], p["channels"][0]["name"]))

    rm = pyvisa.ResourceManager("@py")
    print("%-8s %-6s %-7s %5s %6s %8s %10s %9s %9s %10s" % (
        "plug-in", "served", "channel", "calls", "bytes", "ours ms", "in VISA ms", "script ms",
        "block ms", "block us/B"))
    for plugin, (address, channel) in chosen.items():
        server = subprocess.Popen([zvds, "serve", address, "--pty"], stdout=subprocess.PIPE,
                                  text=True)
        try:
            device = server.stdout.readline().strip()
            env = dict(os.environ, ZVDS_SERIAL_1=device)

            def read(count, *extra):
                out = os.path.join(work, "read.csv")
                subprocess.run([zvds, "read", plugin, "COM1", channel, "--visa", "pyvisa",
                                "--count", str(count), "-o", out] + list(extra),
                               check=True, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                return out

            traced = 10
            traces = []
            for count in (1, traced):
                trace = os.path.join(work, "trace%d.txt" % count)
                read(count, "--trace", trace)
                traces.append(parse_trace(trace))
            each = captures_of(traces[1], traced, traces[0])
            calls = each[-1]
            in_visa = statistics.median(sum(float(c[4]) for c in k) for k in each)
            block = statistics.median(max(float(c[4]) for c in k) for k in each)
            largest = max(calls, key=lambda c: float(c[4]))
            block_bytes = received(largest[2])
            read_bytes = sum(received(c[2]) for c in calls if c[0] == "viRead" and c[2])
            steps = as_steps(calls)

            scope = rm.open_resource("ASRL%s::INSTR" % device, timeout=10000)
            ours, script = [], []
            for _ in range(rounds):
                starts = capture_times(read(captures))
                ours.append((starts[-1] - starts[0]) / (len(starts) - 1))
                script.append(statistics.median(run_script(scope, steps)
                                                for _ in range(captures)))
            scope.close()
            print("%-8s %-6s %-7s %5d %6d %8.2f %10.2f %9.2f %9.2f %10.2f" % (
                plugin, address, channel, len(calls), read_bytes,
                1e3 * statistics.median(ours), in_visa, 1e3 * statistics.median(script), block,
                1e3 * block / block_bytes))
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
