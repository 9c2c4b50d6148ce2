"""Opens a page of `tessary-map report` in a real headless Chromium, through
the DevTools protocol on a pipe, and checks it as an owner would meet it.

usage: report_page_check.py PAGE.html ROWS [SCREENSHOT.png]

Checks that the page loads with no console error and asks for nothing but
itself, that its table has ROWS rows, that a click on the Size heading sorts
the rows by size (and a second click the other way) and one on Map by name,
that the table is
there with the script turned off, and that on a phone's width the page
needs no sideways scrolling. SCREENSHOT.png, when given, gets the first
screen of the page on a desktop.

Chromium is the one named by TESSARY_CHROMIUM, else chromium on PATH.
Exit status 0 when every check holds, 1 when one fails, 2 on a usage error,
77 when Chromium cannot start here (the line says why).
"""
import base64
import fcntl
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

CANNOT_START = 77
TIMEOUT = 60.0
FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"]


class Browser:
    """Chromium with its DevTools protocol on file descriptors 3 (in) and 4 (out)."""

    def __init__(self, executable, profile):
        to_browser, self._write = os.pipe()
        self._read, from_browser = os.pipe()

        def give_pipes():
            ins = fcntl.fcntl(to_browser, fcntl.F_DUPFD, 10)
            outs = fcntl.fcntl(from_browser, fcntl.F_DUPFD, 10)
            os.dup2(ins, 3)
            os.dup2(outs, 4)

        args = [executable] + FLAGS + ["--user-data-dir=" + profile, "--remote-debugging-pipe", "about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.append("--no-sandbox")
        self._process = subprocess.Popen(args, pass_fds=(3, 4, to_browser, from_browser), preexec_fn=give_pipes,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.PIPE)
        os.close(to_browser)
        os.close(from_browser)
        self._buffer = b""
        self._next_id = 0
        self.events = []

    def send(self, method, params=None, session=None):
        """The result of one command, keeping the events that come before it."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._write, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._receive()
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"].get("message")))
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def wait_for(self, method):
        while True:
            for event in self.events:
                if event["method"] == method:
                    self.events.remove(event)
                    return event
            self.events.append(self._receive())

    def _receive(self):
        deadline = time.monotonic() + TIMEOUT
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._read], [], [], left)[0]:
                raise TimeoutError("Chromium did not answer within %d s" % TIMEOUT)
            chunk = os.read(self._read, 1 << 20)
            if not chunk:
                raise EOFError("Chromium closed its end: " + self.stderr())
            self._buffer += chunk
        message, _, self._buffer = self._buffer.partition(b"\0")
        return json.loads(message)

    def stderr(self):
        if self._process.poll() is None:
            return "(still running)"
        return self._process.stderr.read().decode(errors="replace").strip().splitlines()[-1:] or ["(nothing said)"]

    def close(self):
        try:
            self.send("Browser.close")
        except (OSError, EOFError, TimeoutError, RuntimeError):
            pass
        try:
            self._process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
        os.close(self._write)
        os.close(self._read)


class Page:
    def __init__(self, browser):
        self.browser = browser
        target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.send(domain + ".enable")

    def send(self, method, params=None):
        return self.browser.send(method, params, self.session)

    def open(self, url):
        self.send("Page.navigate", {"url": url})
        self.browser.wait_for("Page.loadEventFired")

    def value(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        return result["result"].get("value")

    def click(self, selector):
        box = self.value("(function () { var e = document.querySelector(%s); e.scrollIntoView({block: 'center'});"
                         " var r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()"
                         % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent",
                      {"type": kind, "x": box[0], "y": box[1], "button": "left", "clickCount": 1})

    def problems(self):
        """Console errors, uncaught exceptions and requests for anything but the page itself, so far."""
        found = []
        for event in self.browser.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                found.append("console error: %s" % [a.get("value") for a in params.get("args", [])])
            elif method == "Runtime.exceptionThrown":
                found.append("exception: %s" % params["exceptionDetails"].get("text"))
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                found.append("log error: %s" % params["entry"].get("text"))
            elif method == "Network.requestWillBeSent" and params["request"]["url"] != self.url:
                found.append("asked for %s" % params["request"]["url"])
        return found


ROW_SIZES = "Array.prototype.map.call(document.querySelectorAll('#maps tbody tr'), function (r) {" \
            " return Number(r.cells[1].getAttribute('data-sort')); })"
ROW_NAMES = "Array.prototype.map.call(document.querySelectorAll('#maps tbody tr'), function (r) {" \
            " return r.cells[0].textContent; })"


def check(page, url, rows, screenshot):
    failures = []
    page.url = url
    page.send("Emulation.setDeviceMetricsOverride",
              {"width": 1280, "height": 900, "deviceScaleFactor": 1, "mobile": False})
    page.open(url)
    count = page.value("document.querySelectorAll('#maps tbody tr').length")
    if count != rows:
        failures.append("the table has %s rows, not %d" % (count, rows))
    if screenshot:
        page.value("window.scrollTo(0, 0)")
        shot = page.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(screenshot, "wb") as out:
            out.write(base64.b64decode(shot))
    before = page.value(ROW_SIZES)
    page.click("#maps thead th:nth-child(2) button")
    ascending = page.value(ROW_SIZES)
    page.click("#maps thead th:nth-child(2) button")
    descending = page.value(ROW_SIZES)
    if ascending != sorted(before):
        failures.append("a click on Size gave %s, not the sizes from small to large" % ascending)
    if descending != sorted(before, reverse=True):
        failures.append("a second click on Size gave %s, not the sizes from large to small" % descending)
    if before == sorted(before):
        failures.append("the rows came sorted by size already: the click shows nothing")
    page.click("#maps thead th:nth-child(1) button")
    names = page.value(ROW_NAMES)
    if names != sorted(names):
        failures.append("a click on Map gave %s, not the names in order" % names)
    page.send("Emulation.setDeviceMetricsOverride", {"width": 390, "height": 844, "deviceScaleFactor": 2,
                                                      "mobile": True})
    page.open(url)
    wide = page.value("document.documentElement.scrollWidth")
    if wide > 390:
        failures.append("on a phone the page is %d pixels wide, more than its 390" % wide)
    page.send("Emulation.setScriptExecutionDisabled", {"value": True})
    page.open(url)
    bare = page.value("document.querySelectorAll('#maps tbody tr').length")
    if bare != rows:
        failures.append("without the script the table has %s rows, not %d" % (bare, rows))
    return failures + sorted(set(page.problems()), key=page.problems().index)


def main(args):
    if len(args) not in (2, 3) or not args[1].isdigit():
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    path, rows = os.path.abspath(args[0]), int(args[1])
    screenshot = os.path.abspath(args[2]) if len(args) == 3 else None
    executable = os.environ.get("TESSARY_CHROMIUM") or shutil.which("chromium")
    if not executable:
        print("no Chromium: none on PATH and TESSARY_CHROMIUM unset")
        return CANNOT_START
    with tempfile.TemporaryDirectory(prefix="tessary-report-browser-") as profile:
        try:
            browser = Browser(executable, profile)
            version = browser.send("Browser.getVersion")["product"]
        except (OSError, EOFError, TimeoutError) as e:
            print("Chromium (%s) cannot start here: %s" % (executable, e))
            return CANNOT_START
        try:
            print("browser: %s" % version)
            failures = check(Page(browser), "file://" + path, rows, screenshot)
        finally:
            browser.close()
    for failure in failures:
        print("FAILED: " + failure)
    if not failures:
        print("page checked: %d rows, sorted by a click, no console error, nothing fetched" % rows)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
