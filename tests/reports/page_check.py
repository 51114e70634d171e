#!/usr/bin/python3
"""Loads a local HTML page in Debian's headless Chromium, driven over the DevTools pipe.

  page_check.py check PAGE [--width W] [--height H] [--dark]
      Prints one JSON line: the console errors and exceptions, the requests the page tried
      to make (anything but the page itself), the page's scroll width and the viewport width,
      a few counts of the page's markup read after its script ran, and the texts whose
      contrast against their background is below 4.5:1 (3:1 for large text). Exit 0 when the
      page is clean (no error, no request, no such text, not wider than the viewport), 1
      otherwise.
  page_check.py shot PAGE OUT.png [--width W] [--height H] [--dark] [--full] [--scroll Y]
      Writes a PNG of the viewport (or of the whole page with --full), scrolled down Y pixels.

Chromium runs with a profile of its own in a temporary folder, without sandbox and GPU, and
with its background services off; every wait is bounded.
"""
import base64
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60.0


class Browser:
    def __init__(self):
        exe = shutil.which("chromium") or "/usr/bin/chromium"
        self.profile = tempfile.mkdtemp(prefix="quill-chromium-")
        to_child, self.write_fd = os.pipe()
        self.read_fd, from_child = os.pipe()

        def fds():
            # The DevTools pipe is fd 3 (commands in) and fd 4 (replies out) of the browser.
            a, b = os.dup(to_child), os.dup(from_child)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.proc = subprocess.Popen(
            [exe, "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
             "--user-data-dir=" + self.profile, "--no-first-run", "--no-default-browser-check",
             "--disable-background-networking", "--disable-component-update",
             "--disable-default-apps", "--disable-extensions", "--disable-sync",
             "--disable-domain-reliability", "--disable-client-side-phishing-detection",
             "--metrics-recording-only", "--mute-audio", "--hide-scrollbars",
             "--force-color-profile=srgb", "about:blank"],
            preexec_fn=fds, close_fds=False, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_child)
        os.close(from_child)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def close(self):
        try:
            self.send("Browser.close", wait=False)
        except OSError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.write_fd)
        os.close(self.read_fd)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("Chromium did not answer")
            ready, _, _ = select.select([self.read_fd], [], [], left)
            if ready:
                chunk = os.read(self.read_fd, 1 << 20)
                if not chunk:
                    raise EOFError("Chromium closed the DevTools pipe")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=None, wait=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.write_fd, json.dumps(message).encode() + b"\0")
        if not wait:
            return None
        deadline = time.monotonic() + TIMEOUT
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(method + ": " + json.dumps(reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def wait_event(self, method, seconds=TIMEOUT):
        deadline = time.monotonic() + seconds
        for e in self.events:
            if e.get("method") == method:
                return e
        while True:
            e = self._read_message(deadline)
            self.events.append(e)
            if e.get("method") == method:
                return e

    def drain(self, seconds):
        deadline = time.monotonic() + seconds
        try:
            while True:
                self.events.append(self._read_message(deadline))
        except TimeoutError:
            pass


def open_page(browser, page, width, height, dark):
    target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
    session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})[
        "sessionId"]
    for domain in ("Page", "Runtime", "Log", "Network"):
        browser.send(domain + ".enable", session=session)
    browser.send("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": 1,
                  "mobile": width < 600}, session=session)
    browser.send("Emulation.setEmulatedMedia",
                 {"features": [{"name": "prefers-color-scheme",
                                "value": "dark" if dark else "light"}]}, session=session)
    url = "file://" + os.path.abspath(page)
    browser.send("Page.navigate", {"url": url}, session=session)
    browser.wait_event("Page.loadEventFired")
    browser.drain(0.5)
    return session, url


def evaluate(browser, session, expression):
    result = browser.send("Runtime.evaluate", {"expression": expression, "returnByValue": True},
                          session=session)
    return result.get("result", {}).get("value")


PROBE = """JSON.stringify({
  scrollWidth: Math.max(document.documentElement.scrollWidth, document.body.scrollWidth),
  viewportWidth: window.innerWidth,
  h1: document.querySelectorAll('h1').length,
  tables: document.querySelectorAll('table.data').length,
  filters: document.querySelectorAll('input.filter').length,
  sortButtons: document.querySelectorAll('table.data thead th button').length,
  headers: document.querySelectorAll('table.data thead th').length,
  charts: document.querySelectorAll('svg[role=img]').length,
  themeButtonShown: !document.getElementById('theme').hidden,
  wideElements: Array.from(document.querySelectorAll('body *')).filter(
      e => e.getBoundingClientRect().right > window.innerWidth + 1 &&
           !e.closest('.tw')).slice(0, 5).map(e => e.tagName + '.' + e.className),
  lowContrast: (() => {
    // The contrast (WCAG 2) of every piece of text shown against the background it stands on:
    // the first ancestor with a background colour of its own; SVG text by its fill.
    const rgb = c => { const m = c.match(/[\d.]+/g); return m ? m.map(Number) : null; };
    const lum = c => { const v = c.slice(0, 3).map(x => { x /= 255;
        return x <= 0.03928 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4); });
      return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2]; };
    const background = e => { for (; e; e = e.parentElement) {
        const c = rgb(getComputedStyle(e).backgroundColor);
        if (c && (c.length < 4 || c[3] > 0)) return c; }
      return [255, 255, 255]; };
    const low = [];
    for (const e of document.querySelectorAll('body *')) {
      if (!Array.from(e.childNodes).some(n => n.nodeType === 3 && n.textContent.trim())) continue;
      const r = e.getBoundingClientRect();
      const style = getComputedStyle(e);
      if (!r.width || !r.height || style.visibility === 'hidden' || e.closest('[hidden]')) continue;
      const svgText = e instanceof SVGElement;
      if (svgText && e.closest('title')) continue;
      const fg = rgb(svgText ? style.fill : style.color);
      if (!fg) continue;
      const a = lum(fg), b = lum(background(svgText ? e.closest('svg') : e));
      const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
      const size = parseFloat(style.fontSize), bold = parseInt(style.fontWeight) >= 700;
      const need = size >= 24 || (bold && size >= 18.66) ? 3 : 4.5;
      if (ratio < need) low.push(e.tagName + '.' + e.getAttribute('class') + ' ' +
                                 ratio.toFixed(2) + ': ' + e.textContent.trim().slice(0, 30));
    }
    return low.slice(0, 8);
  })()
})"""


def check(page, width, height, dark):
    browser = Browser()
    try:
        session, url = open_page(browser, page, width, height, dark)
        probe = json.loads(evaluate(browser, session, PROBE))
        errors, requests = [], []
        for e in browser.events:
            method, params = e.get("method"), e.get("params", {})
            if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                errors.append("console: " + " ".join(
                    str(a.get("value", a.get("description", ""))) for a in params.get("args", [])))
            elif method == "Runtime.exceptionThrown":
                errors.append("exception: " + json.dumps(params.get("exceptionDetails", {}))[:400])
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                errors.append("log: " + params["entry"].get("text", ""))
            elif method == "Network.requestWillBeSent":
                requested = params["request"]["url"]
                if requested != url:
                    requests.append(requested)
        report = dict(probe, errors=errors, requests=requests)
        print(json.dumps(report))
        clean = (not errors and not requests and not probe["lowContrast"] and
                 probe["scrollWidth"] <= probe["viewportWidth"])
        return 0 if clean else 1
    finally:
        browser.close()


def shot(page, out, width, height, dark, full, scroll):
    browser = Browser()
    try:
        session, _ = open_page(browser, page, width, height, dark)
        if scroll:
            evaluate(browser, session, "window.scrollTo(0, %d)" % scroll)
            browser.drain(0.3)
        params = {"format": "png"}
        if full:
            metrics = browser.send("Page.getLayoutMetrics", session=session)
            size = metrics["cssContentSize"]
            params.update(captureBeyondViewport=True,
                          clip={"x": 0, "y": 0, "width": width,
                                "height": min(size["height"], 16000), "scale": 1})
        data = browser.send("Page.captureScreenshot", params, session=session)["data"]
        with open(out, "wb") as f:
            f.write(base64.b64decode(data))
        return 0
    finally:
        browser.close()


def main(argv):
    args = argv[1:]
    options = {"--width": 390, "--height": 844, "--scroll": 0}
    flags = set()
    rest = []
    i = 0
    while i < len(args):
        if args[i] in options:
            options[args[i]] = int(args[i + 1])
            i += 2
        elif args[i] in ("--dark", "--full"):
            flags.add(args[i])
            i += 1
        else:
            rest.append(args[i])
            i += 1
    if len(rest) == 2 and rest[0] == "check":
        return check(rest[1], options["--width"], options["--height"], "--dark" in flags)
    if len(rest) == 3 and rest[0] == "shot":
        return shot(rest[1], rest[2], options["--width"], options["--height"], "--dark" in flags,
                    "--full" in flags, options["--scroll"])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
