"""zvds view's page in a headless Chromium: it draws the captures, its CSV is
the API's, its buttons drive the tool."""
import os
import signal

from view_support import Browser, View, check, png_pixels, wait_for


def capture_csv(capture):
    """The CSV that zvds read writes for this one capture."""
    rows = ["capture,time,index," + ",".join(capture["channels"])]
    for i in range(len(capture["samples"][0])):
        rows.append(",".join([str(capture["capture"]), capture["time"], str(i)] +
                             [str(s[i]) for s in capture["samples"]]))
    return "\n".join(rows) + "\n"


def page_in_browser(zvds, work, chromium, chromedriver, family, address, ch_a, ch_b, bad_channel,
                    bad_text):
    view = View(zvds, work, family, address, ch_a, ch_b, "--sim", "--interval", "0.1")
    browser = Browser(chromium, chromedriver, work)
    try:
        browser.open(view.url + "/")
        frames = wait_for(lambda: (lambda n: n >= 3 and n)(int(browser.script(
            "const f = document.getElementById('frames'); return f ? f.dataset.frames : '0';"))), 90)
        check(bool(frames), "the page has drawn at least three captures (%s)" % frames)
        check(browser.script("return document.getElementById('family').textContent + ' ' + "
                             "document.getElementById('address').textContent") ==
              family + " " + address, "the page names family and address")
        png = browser.screenshot()
        with open(os.path.join(work, "view-screenshot.png"), "wb") as f:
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

        browser.script("document.getElementById('stop').click(); return 0;")
        check(wait_for(lambda: browser.script("return document.getElementById('mode').textContent")
                       == "STOP", 60), "the page's stop button stops the reader")
        shown = wait_for(lambda: (lambda s: s and s.get("capture"))(view.json("/api/status")))
        wait_for(lambda: browser.script("return document.getElementById('save-csv').href")
                 .endswith("capture=%d" % shown), 60)
        href = browser.script("return document.getElementById('save-csv').href")
        page_csv = browser.async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch(document.getElementById('save-csv').href).then(r => r.text()).then(done);")
        api = view.json("/api/capture")
        check(href.endswith("capture=%d" % api["capture"]) and page_csv == capture_csv(api),
              "the page's CSV download matches /api/capture (%s; the latest is capture %d)"
              % (href, api["capture"]))
        browser.script("document.getElementById('quit').click(); return 0;")
        check(view.end() == 0 and "session closed" in view.text(),
              "the page's quit ends the tool and closes the session")
    finally:
        browser.close()
