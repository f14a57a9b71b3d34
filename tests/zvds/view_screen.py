"""zvds view's page in a headless Chromium: it draws the captures, the
channels that read beside one that fails, shows and hides a channel, reads
the samples under its two cursors and measures each channel as the API's
capture gives them; its CSV is the API's; it loads nothing it is not allowed
to; its buttons drive the tool."""
import math
import os
import signal
import socket
from fractions import Fraction

from view_support import Browser, View, check, png_pixels, request, wait_for

# The plot's pixels of a colour, counted in the page (the canvas is the page's own).
COUNT_COLOUR = """
const [r, g, b] = arguments;
const canvas = document.querySelector('#screen canvas');
const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
let n = 0;
for (let i = 0; i < pixels.length; i += 4) {
  if (Math.abs(pixels[i] - r) < 40 && Math.abs(pixels[i + 1] - g) < 40 &&
      Math.abs(pixels[i + 2] - b) < 40) n++;
}
return n;"""
YELLOW, CYAN = (0xf2, 0xe6, 0x00), (0x00, 0xd8, 0xff)  # the first two channels' colours

# Per channel row: its name and cells, as the page shows them.
READ_TABLE = """
const out = {};
for (const row of document.querySelectorAll('#rows tr')) {
  const cells = {};
  for (const td of row.querySelectorAll('td')) {
    cells[td.className.replace('num ', '')] = td.textContent;
  }
  out[row.dataset.channel] = cells;
}
return out;"""


def drawn(browser):
    return int(browser.script("return document.getElementById('screen').dataset.capture || '0'"))


def source_comment(capture):
    """The comment line that names a CSV's source, from the API's naming."""
    family = "; family: " + capture["family"] if capture["family"] else ""
    return "# plugin: %s%s; file: %s; address: %s; codes: 0..%d" % (
        capture["plugin"], family, capture["file"], capture["address"], capture["scale"])


def csv_columns(csv):
    """A CSV of zvds read by column name (comment lines left out): the header's
    names, each with its cells."""
    lines = [line for line in csv.strip().split("\n") if not line.startswith("#")]
    names = lines[0].split(",")
    columns = {name: [] for name in names}
    for line in lines[1:]:
        for name, cell in zip(names, line.split(",")):
            columns[name].append(cell)
    return columns


def csv_matches_capture(csv, capture):
    """Whether the CSV of one capture names its source as the API does and holds
    the API's samples (empty where a channel failed)."""
    columns = csv_columns(csv)
    codes = all(columns.get(name) == (["" for _ in columns["index"]] if samples is None
                                      else [str(s) for s in samples])
                for name, samples in zip(capture["channels"], capture["samples"]))
    return (csv.startswith(source_comment(capture)) and codes and
            set(columns["capture"]) == {str(capture["capture"])} and
            set(columns["time"]) == {capture["time"]})


def fixed1(x):
    """x.toFixed(1) in JavaScript: the double's exact value, a tie rounded up."""
    tenths = math.floor(Fraction(x) * 10 + Fraction(1, 2))
    return "%d.%d" % divmod(tenths, 10)


def measures(samples):
    low, high = min(samples), max(samples)
    return {"min": str(low), "max": str(high), "mean": fixed1(sum(samples) / len(samples)),
            "pp": str(high - low)}


def problems(browser):
    """Console errors and refused loads (a Content-Security-Policy violation
    among them) since the last call."""
    return [e["message"] for e in browser.log() if e.get("level") == "SEVERE"]


def screen(browser, view, ch_a, ch_b, work):
    seen = set()
    wait_for(lambda: seen.add(drawn(browser)) or len(seen - {0}) >= 3, 90)
    check(len(seen - {0}) >= 3, "the page has drawn at least three captures (%s)" % sorted(seen))
    check(browser.script("return document.getElementById('family').textContent + ' ' + "
                         "document.getElementById('address').textContent") ==
          view.json("/api/status")["family"] + " " + view.json("/api/status")["address"],
          "the page names family and address")
    check(browser.script("return document.getElementById('frames')") is None,
          "no frame counter on the page")
    png = browser.screenshot()
    with open(os.path.join(work, "view-screenshot.png"), "wb") as f:
        f.write(png)
    width, height, rows, channels = png_pixels(png)
    colours = set()
    for row in rows[::4]:
        for x in range(0, width * channels, channels * 2):
            colours.add(bytes(row[x:x + 3]))
    check(width > 400 and len(colours) > 20,
          "the screenshot is not blank: %d colours" % len(colours))
    check(browser.script(COUNT_COLOUR, *YELLOW) > 200 and browser.script(COUNT_COLOUR, *CYAN) > 200,
          "both channels are drawn on the screen")

    # Show and hide: the switch takes the trace off the screen and puts it back.
    chip = "document.querySelector('#channels [data-channel=\"%s\"]')" % ch_a
    browser.script(chip + ".click(); return 0;")
    off = wait_for(lambda: browser.script(COUNT_COLOUR, *YELLOW) == 0, 30)
    check(off and browser.script(COUNT_COLOUR, *CYAN) > 200 and
          browser.script("return %s.getAttribute('aria-pressed')" % chip) == "false",
          "hiding %s takes it off the screen, %s stays" % (ch_a, ch_b))
    browser.script(chip + ".click(); return 0;")
    check(wait_for(lambda: browser.script(COUNT_COLOUR, *YELLOW) > 200, 30),
          "showing %s again draws it" % ch_a)

    # Stopped, the screen holds the latest capture: the cursors' readout and the
    # measurements are its samples.
    browser.script("document.getElementById('stop').click(); return 0;")
    check(wait_for(lambda: browser.script("return document.getElementById('mode').textContent")
                   == "STOP", 60), "the page's stop button stops the reader")
    latest = wait_for(lambda: (lambda s: s and s.get("capture"))(view.json("/api/status")))
    wait_for(lambda: drawn(browser) == latest, 60)
    capture = view.json("/api/capture?capture=%d" % drawn(browser))
    last = len(capture["samples"][0]) - 1
    for a, b in ((100, last - 7), (last, 0)):
        browser.script("const ids = ['cursor-a', 'cursor-b'];"
                       "for (let i = 0; i < 2; i++) {"
                       "  const input = document.getElementById(ids[i]); input.value = arguments[i];"
                       "  input.dispatchEvent(new Event('input')); } return 0;", a, b)
        table = browser.script(READ_TABLE)
        expected = {name: dict(measures(s), a=str(s[a]), b=str(s[b]), d=str(s[b] - s[a]))
                    for name, s in zip(capture["channels"], capture["samples"])}
        check(table == expected and browser.script(
                  "return document.getElementById('cursor-d').textContent") == str(b - a),
              "cursors at %d and %d: the readout and measurements are capture %d's samples"
              % (a, b, capture["capture"]))
    # A click on the screen places cursor A where it falls, a shift-click B.
    placed = browser.script(
        "const u = document.querySelector('#screen .u-over');"
        "const r = u.getBoundingClientRect();"
        "for (const [x, shiftKey] of [[0.5, false], [0.25, true]]) {"
        "  u.dispatchEvent(new MouseEvent('click', {clientX: r.left + r.width * x,"
        "    clientY: r.top + r.height / 2, shiftKey, bubbles: true})); }"
        "return ['cursor-a', 'cursor-b'].map(id => Number(document.getElementById(id).value));")
    check(abs(placed[0] - last / 2) <= last / 100 + 1 and
          abs(placed[1] - last / 4) <= last / 100 + 1,
          "a click halfway puts cursor A there (%d), a shift-click a quarter along B (%d)"
          % tuple(placed))

    href = browser.script("return document.getElementById('save-csv').href")
    page_csv = browser.async_script(
        "const done = arguments[arguments.length - 1];"
        "fetch(document.getElementById('save-csv').href).then(r => r.text()).then(done);")
    check(href.endswith("capture=%d" % capture["capture"]) and
          csv_matches_capture(page_csv, capture),
          "the page's CSV download matches /api/capture (%s)" % href)
    found = problems(browser)
    check(not found, "nothing refused or failing in the page: %s" % found)
    browser.script("document.getElementById('quit').click(); return 0;")
    check(view.end() == 0 and "session closed" in view.text(),
          "the page's quit ends the tool and closes the session")


def failing_channel(browser, view, ch_a, bad_channel, bad_text):
    wait_for(lambda: drawn(browser) >= 1, 60)
    check(drawn(browser) >= 1 and browser.script(COUNT_COLOUR, *YELLOW) > 200,
          "%s is drawn while %s fails" % (ch_a, bad_channel))
    chip = browser.script("const c = document.querySelector('#channels [data-channel=\"%s\"]');"
                          "return [c.className, c.title];" % bad_channel)
    row = browser.script("return document.querySelector('#rows tr[data-channel=\"%s\"]')"
                         ".textContent" % bad_channel)
    check("failed" in chip[0] and bad_text in chip[1] and bad_text in row,
          "the failing channel is marked with its message (%s; %s)" % (chip[1], row))


def page_full(browser, view):
    """With every place for a page taken, the page says so."""
    browser.open("about:blank")
    wait_for(lambda: view.json("/api/status").get("pages") == 0, 30)
    streams = []
    for _ in range(32):
        sock = socket.create_connection(("127.0.0.1", view.port), timeout=10)
        sock.sendall(request(view.port, "GET", "/api/events"))
        streams.append(sock)
    try:
        wait_for(lambda: view.json("/api/status").get("pages") == 32, 30)
        browser.open(view.url + "/")
        text = wait_for(lambda: browser.script(
            "return document.getElementById('error').textContent"), 30)
        check("watch already" in (text or ""), "a page past the cap says why: %s" % text)
    finally:
        for sock in streams:
            sock.close()


AXES = "const d = document.getElementById('screen').dataset;" \
       " return [d.axes, [d.xLabel, d.yLabel, document.getElementById('screen-scale').textContent]];"


def axes(browser, view, in_volts):
    """Where the family tells its scale, the screen is the instrument's: volts
    against time, with its volts per division and time base; else codes
    against the sample index."""
    kind, labels = wait_for(lambda: (lambda a: a[0] and a)(browser.script(AXES)), 60)
    capture = view.json("/api/capture")
    if in_volts:
        check(capture.get("volts") and any(v is not None for v in capture["volts"]),
              "the capture carries volts")
        check(kind == "volts" and labels[0].startswith("time (") and labels[0].endswith("s/div)") and
              labels[1].startswith("volts (") and labels[1].endswith("V/div)") and
              "V/div" in labels[2] and "s/div" in labels[2],
              "the screen is volts against time: %s %s" % (kind, labels))
    else:
        check("volts" not in capture, "a family without a scale: no volts in the capture")
        check(kind == "codes" and labels[0].startswith("sample index") and labels[1] == "code" and
              labels[2] == "codes 0..%d" % capture["scale"],
              "the screen is codes against the sample index: %s %s" % (kind, labels))


def page_in_browser(zvds, work, chromium, chromedriver, family, address, ch_a, ch_b, bad_channel,
                    bad_text, in_codes):
    browser = Browser(chromium, chromedriver, work)
    try:
        bad = View(zvds, work, family, address, ch_a, bad_channel, "--sim", "--interval", "0.2")
        browser.open(bad.url + "/")
        failing_channel(browser, bad, ch_a, bad_channel, bad_text)
        page_full(browser, bad)
        bad.end(signal.SIGTERM)
        problems(browser)  # the refused stream above is no fault of the page

        # A family without a scale: codes; then the family under test.
        codes_family, codes_address, codes_channel = in_codes
        plain = View(zvds, work, codes_family, codes_address, codes_channel, "--sim")
        browser.open(plain.url + "/")
        axes(browser, plain, False)
        plain.end(signal.SIGTERM)
        problems(browser)  # the stream cut by the tool's end is no fault of the page

        view = View(zvds, work, family, address, ch_a, ch_b, "--sim", "--interval", "0.1")
        browser.open(view.url + "/")
        axes(browser, view, bool(view.json("/api/capture").get("volts")))
        screen(browser, view, ch_a, ch_b, work)
    finally:
        browser.close()
