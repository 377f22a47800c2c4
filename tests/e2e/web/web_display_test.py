#!/usr/bin/env python3
"""The web display end to end.

  browser RZEPHON EXAMPLE_DIR SCRIPT WORK   the example run by SCRIPT on the headless display and,
                                            step by step, in Chromium on the web display: every
                                            screenshot must be the same pixels; prints the
                                            keystroke-to-canvas time and the bytes per typed character
  viewport RZEPHON EXAMPLE_DIR WORK         without --screen the screen takes the browser window's size,
                                            also when the window changes, and shows the pixels the
                                            headless display renders at that size
  refusals RZEPHON EXAMPLE_DIR WORK         requests without the token, with a wrong one, from another
                                            origin or for another host name are refused
"""

import os
import shutil
import subprocess
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser, differing_pixels, fail, png_pixels, status_of, script_steps, start_web_runtime  # noqa: E402

WIDTH, HEIGHT = 800, 600
EXAMPLE_FILES = ("ENTRY.TSK", "ZEPENV.DAT", "quorell.cfg")


def fresh_copy(example, work, name):
    directory = os.path.join(work, name)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for f in EXAMPLE_FILES:
        shutil.copy(os.path.join(example, f), directory)
    return directory


def run_browser(rzephon, example, script, work):
    headless = fresh_copy(example, work, "headless")
    run = subprocess.run([rzephon, "--display=headless", "--script", script, "ENTRY.TSK"], cwd=headless,
                         capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        fail("the headless run ended with %d: %s" % (run.returncode, run.stderr))

    web = fresh_copy(example, work, "web")
    # A fixed size: the page's window is larger, and the screen must stay the headless display's.
    runtime, url = start_web_runtime([rzephon, "--display=web", "--screen", "%dx%d" % (WIDTH, HEIGHT), "ENTRY.TSK"],
                                     web)
    browser = Browser()
    try:
        page = browser.open_page(WIDTH + 100, HEIGHT + 100)
        page.command("Page.navigate", {"url": url})
        page.wait_for("window.zephon !== undefined && window.zephon.frames > 0", "draw the screen")
        page.evaluate("zephonSync()")
        typed_bytes, typed_chars, typed_times = 0, 0, []
        steps = script_steps(script)
        for index, (command, args) in enumerate(steps):
            before = page.evaluate("zephon.bytes")
            timed = page.evaluate("zephon.latencies.length")
            if command == "type":
                page.type(args[0])
            elif command == "key":
                for name in args:
                    page.key(name)
            elif command == "click":
                page.click(int(args[0]), HEIGHT - 1 - int(args[1]))
            elif command == "screenshot":
                shot = page.screenshot(WIDTH, HEIGHT)
                with open(os.path.join(web, args[0]), "wb") as f:
                    f.write(shot)
                count, where = differing_pixels(png_pixels(shot),
                                                png_pixels(open(os.path.join(headless, args[0]), "rb").read()))
                if count:
                    fail("%s: %d pixels differ between the browser and the headless display (%s); see %s"
                         % (args[0], count, where, web))
                print("%s: the browser shows the headless display's pixels" % args[0])
                continue
            elif command.startswith("expect-"):
                continue  # checked by the headless run
            else:
                fail("the browser test cannot do '%s'" % command)
            if index == len(steps) - 1:
                break  # the last step ends the task: no picture follows
            page.evaluate("zephonSync()")
            if command == "type":
                typed_bytes += page.evaluate("zephon.bytes") - before
                typed_chars += len(args[0])
                typed_times += page.evaluate("zephon.latencies.slice(%d)" % timed)
        latencies = sorted(page.evaluate("zephon.latencies"))
        code = runtime.wait(timeout=30)
        if code != 0:
            fail("the web run ended with %d: %s" % (code, runtime.stderr.read()))
        if not latencies:
            fail("no keystroke-to-canvas time was measured")
        typed_times.sort()
        print("keystroke to canvas: median %.1f ms, slowest %.1f ms over %d keys" %
              (latencies[len(latencies) // 2], latencies[-1], len(latencies)))
        print("typed character to canvas: median %.1f ms, slowest %.1f ms over %d characters" %
              (typed_times[len(typed_times) // 2], typed_times[-1], len(typed_times)))
        print("bytes per typed character: %.0f (%d characters)" % (typed_bytes / typed_chars, typed_chars))
    finally:
        browser.close()
        if runtime.poll() is None:
            runtime.kill()
            runtime.wait()


def run_viewport(rzephon, example, work):
    sizes = [(900, 700), (1024, 768)]
    headless = fresh_copy(example, work, "viewport-headless")
    with open(os.path.join(headless, "shot.script"), "w") as f:
        f.write('expect-box "Help Not Available"\nkey Enter\nscreenshot shot.png\nkey Esc\n')
    web = fresh_copy(example, work, "viewport")
    runtime, url = start_web_runtime([rzephon, "--display=web", "ENTRY.TSK"], web)
    browser = Browser()
    try:
        page = browser.open_page(*sizes[0])
        page.command("Page.navigate", {"url": url})
        page.wait_for("window.zephon !== undefined && zephon.frames > 0", "draw the screen")
        page.key("Enter")  # the box the example starts with, placed on the screen of before
        for width, height in sizes:
            page.command("Emulation.setDeviceMetricsOverride",
                         {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
            page.wait_for("window.zephon !== undefined && zephon.frames > 0 && document.getElementById('screen')"
                          ".width === %d && document.getElementById('screen').height === %d" % (width, height),
                          "take the window's size %dx%d" % (width, height))
            page.evaluate("zephonSync()")
            run = subprocess.run([rzephon, "--display=headless", "--screen", "%dx%d" % (width, height), "--script",
                                  "shot.script", "ENTRY.TSK"], cwd=headless, capture_output=True, text=True, timeout=60)
            if run.returncode != 0:
                fail("the headless run at %dx%d ended with %d: %s" % (width, height, run.returncode, run.stderr))
            shot = page.screenshot(width, height)
            count, where = differing_pixels(png_pixels(shot),
                                            png_pixels(open(os.path.join(headless, "shot.png"), "rb").read()))
            if count:
                with open(os.path.join(web, "shot-%dx%d.png" % (width, height)), "wb") as f:
                    f.write(shot)
                fail("%dx%d: %d pixels differ from the headless display's (%s); see %s"
                     % (width, height, count, where, web))
            print("%dx%d: the screen follows the window and shows the headless display's pixels" % (width, height))
        if runtime.poll() is not None:
            fail("the runtime ended: %s" % runtime.stderr.read())
    finally:
        browser.close()
        runtime.kill()
        runtime.wait()


def run_refusals(rzephon, example, work):
    directory = fresh_copy(example, work, "refusals")
    runtime, url = start_web_runtime([rzephon, "--display=web=127.0.0.1:0", "ENTRY.TSK"], directory)
    try:
        parts = urllib.parse.urlsplit(url)
        token = urllib.parse.parse_qs(parts.query)["token"][0]
        host = parts.netloc
        upgrade = {"Upgrade": "websocket", "Connection": "Upgrade", "Sec-WebSocket-Version": "13",
                   "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ=="}
        cases = [
            ("the page with its token", "/?token=" + token, {"Host": host}, 200),
            ("the page without the token", "/", {"Host": host}, 403),
            ("the page with a wrong token", "/?token=" + "0" * len(token), {"Host": host}, 403),
            ("the page by another host name", "/?token=" + token, {"Host": "zephon.example:" + str(parts.port)}, 403),
            ("the socket from the page's origin", "/ws?token=" + token,
             dict(upgrade, Host=host, Origin="http://" + host), 101),
            ("the socket without the token", "/ws", dict(upgrade, Host=host, Origin="http://" + host), 403),
            ("the socket from another origin", "/ws?token=" + token,
             dict(upgrade, Host=host, Origin="http://evil.example"), 403),
            ("the socket with no origin", "/ws?token=" + token, dict(upgrade, Host=host), 403),
            ("a file that is not there", "/../etc/passwd", {"Host": host}, 404),
        ]
        for what, target, headers, expected in cases:
            status = status_of(parts.port, target, headers)
            if status != expected:
                fail("%s: status %d, expected %d" % (what, status, expected))
            print("%s: %d" % (what, status))
        if runtime.poll() is not None:
            fail("the runtime ended: %s" % runtime.stderr.read())
    finally:
        runtime.kill()
        runtime.wait()


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "browser":
        run_browser(*map(os.path.abspath, sys.argv[2:]))
    elif len(sys.argv) == 5 and sys.argv[1] == "viewport":
        run_viewport(*map(os.path.abspath, sys.argv[2:]))
    elif len(sys.argv) == 5 and sys.argv[1] == "refusals":
        run_refusals(*map(os.path.abspath, sys.argv[2:]))
    else:
        fail(__doc__)


if __name__ == "__main__":
    main()
