"""Debian's Chromium, headless, driven through its DevTools protocol over a pipe (no sockets, no
downloaded browser), and the small helpers the web tests share."""

import base64
import http.client
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


class Browser:
    def __init__(self):
        exe = shutil.which("chromium") or shutil.which("chromium-browser")
        if not exe:
            fail("chromium is not on PATH (make deps installs Debian's chromium)")
        self.profile = tempfile.mkdtemp(prefix="zephon-chromium-")
        args = [exe, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + self.profile,
                "--remote-debugging-pipe", "--force-color-profile=srgb", "--hide-scrollbars",
                "--autoplay-policy=no-user-gesture-required", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # The protocol's pipe is the browser's descriptors 3 (in) and 4 (out).
        def child_fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)
        self.process = subprocess.Popen(args, pass_fds=(), preexec_fn=child_fds, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.pending = b""
        self.next_id = 0

    def command(self, method, params=None, session=None, timeout=30, check=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            reply = self._receive(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    if not check:
                        return None
                    fail("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})

    def _receive(self, deadline):
        while b"\0" not in self.pending:
            if time.monotonic() > deadline:
                fail("the browser did not answer in time")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                fail("the browser ended")
            self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def open_page(self, width, height):
        """A page of its own browser context (its own cookies, as another user's browser)."""
        context = self.command("Target.createBrowserContext")["browserContextId"]
        target = self.command("Target.createTarget", {"url": "about:blank",
                                                      "browserContextId": context})["targetId"]
        page = Page(self, target, self.command("Target.attachToTarget", {"targetId": target, "flatten": True})[
            "sessionId"])
        page.command("Page.enable")
        page.command("Runtime.enable")
        page.command("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        return page

    def close(self):
        try:
            self.command("Browser.close", timeout=5)
        except SystemExit:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session

    def command(self, method, params=None, timeout=30, check=True):
        return self.browser.command(method, params, self.session, timeout, check)

    def evaluate(self, expression, timeout=30, check=True):
        result = self.command("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                   "returnByValue": True}, timeout=timeout, check=check)
        if result is None or "exceptionDetails" in result:
            if not check:
                return None
            fail("in the page: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def wait_for(self, expression, what, timeout=15):
        """Polls; a page in the middle of loading answers nothing, which counts as not yet."""
        deadline = time.monotonic() + timeout
        while not self.evaluate(expression, check=False):
            if time.monotonic() > deadline:
                fail("the page did not " + what)
            time.sleep(0.05)

    def close(self):
        self.browser.command("Target.closeTarget", {"targetId": self.target})

    KEYS = {"Tab": "Tab", "Enter": "Enter", "Esc": "Escape", "Backspace": "Backspace", "Insert": "Insert",
            "Delete": "Delete", "Left": "ArrowLeft", "Right": "ArrowRight", "Up": "ArrowUp",
            "Down": "ArrowDown", "Home": "Home", "End": "End", "PageUp": "PageUp", "PageDown": "PageDown"}

    def key(self, name):
        modifiers = 0
        while "+" in name[:-1]:
            prefix, name = name.split("+", 1)
            modifiers |= {"Alt": 1, "Ctrl": 2, "Shift": 8}[prefix]
        key = self.KEYS.get(name, name)
        for kind in ("rawKeyDown", "keyUp"):
            self.command("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": key,
                                                    "modifiers": modifiers})

    def type(self, text):
        for ch in text:
            key = ch
            self.command("Input.dispatchKeyEvent", {"type": "keyDown", "key": key, "text": ch})
            self.command("Input.dispatchKeyEvent", {"type": "keyUp", "key": key})

    def click(self, x, y):
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.command("Input.dispatchMouseEvent", {"type": kind, "x": x + 0.5, "y": y + 0.5, "button": "left",
                                                      "clickCount": 1})

    def screenshot(self, width, height):
        data = self.command("Page.captureScreenshot", {"format": "png", "clip": {
            "x": 0, "y": 0, "width": width, "height": height, "scale": 1}})["data"]
        return base64.b64decode(data)



def png_pixels(data):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG without interlace."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        fail("an unexpected PNG form (depth %d, colour %d)" % (depth, colour))
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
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
        previous = line
        rows.append(bytes(line) if channels == 3 else
                    bytes(v for i, v in enumerate(line) if i % 4 != 3))
    return width, height, rows


def differing_pixels(a, b):
    """How many pixels differ between two decoded PNGs of one size, and the first one."""
    (wa, ha, ra), (wb, hb, rb) = a, b
    if (wa, ha) != (wb, hb):
        return wa * ha, "sizes %dx%d and %dx%d" % (wa, ha, wb, hb)
    count, first = 0, None
    for y in range(ha):
        if ra[y] == rb[y]:
            continue
        for x in range(wa):
            if ra[y][x * 3:x * 3 + 3] != rb[y][x * 3:x * 3 + 3]:
                count += 1
                first = first or "first at x=%d y=%d (from the top)" % (x, y)
    return count, first


def status_of(port, target, headers):
    """The status of a GET on a loopback port."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.request("GET", target, headers=headers)
    status = connection.getresponse().status
    connection.close()
    return status


def start_web_runtime(command, cwd):
    """Starts a runtime on the web display; returns the process and the address it prints."""
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    match = re.search(r"(http://[^ ]+/\?token=[0-9a-f]+)", line)
    if not match:
        process.kill()
        fail("the web display printed no address: %r %s" % (line, process.stderr.read()))
    return process, match.group(1)


def script_steps(path):
    """The steps of a display script: (command, arguments)."""
    steps = []
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        command, _, rest = line.partition(" ")
        args = [rest[1:-1]] if rest.startswith('"') else rest.split()
        steps.append((command, args))
    return steps
