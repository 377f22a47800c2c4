#!/usr/bin/env python3
"""zephon serve end to end: two users signed in at once, each with a runtime process of its own, on
one customer file's record locks; the session limit, the login and the page's origin; a closed page
ending its process.

  gateway_test.py ZEPHON RZEPHON SOURCE_DIR WORK
"""

import http.client
import os
import queue
import re
import shutil
import signal
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser, differing_pixels, fail, png_pixels, status_of  # noqa: E402

WIDTH, HEIGHT = 800, 600
# The task installs no help library: its screen starts by saying so, and Enter answers the box.
HELP_BOX = "expect-box \"Help Not Available\"\nkey Enter\n"


class Gateway:
    def __init__(self, command, cwd):
        self.process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()
        first = self.expect(r"on https?://127\.0\.0\.1:(\d+)/")
        self.port = int(first.group(1))

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def expect(self, pattern, timeout=20):
        """The next log line that matches (earlier lines are kept for the failure message)."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                line = ""
            if line is None or time.monotonic() > deadline:
                fail("the gateway did not log /%s/; it logged: %s" % (pattern, self.seen))
            self.seen.append(line)
            match = re.search(pattern, line)
            if match:
                return match

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                return self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode


def post_login(port, user, password, tls=None):
    connection = (http.client.HTTPSConnection("127.0.0.1", port, timeout=30, context=tls) if tls else
                  http.client.HTTPConnection("127.0.0.1", port, timeout=30))
    connection.request("POST", "/login", urllib.parse.urlencode({"user": user, "password": password}),
                       {"Content-Type": "application/x-www-form-urlencoded"})
    response = connection.getresponse()
    response.read()
    connection.close()
    return response.status, response.getheader("Location"), response.getheader("Set-Cookie") or ""


def sign_in(browser, port, user, password):
    page = browser.open_page(WIDTH, HEIGHT)  # the sessions' screens take the window's size
    page.command("Page.navigate", {"url": "http://127.0.0.1:%d/" % port})
    page.wait_for("document.forms.length == 1", "show the sign-in form")
    page.evaluate("document.querySelector('[name=user]').value = %r;"
                  "document.querySelector('[name=password]').value = %r;"
                  "document.forms[0].submit(); true" % (user, password))
    page.wait_for("window.zephon !== undefined && zephon.frames > 0", "show the application after signing in")
    page.evaluate("zephonSync()")
    page.key("Enter")  # the box saying there is no help library
    page.evaluate("zephonSync()")
    return page


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def main():
    if len(sys.argv) != 5:
        fail(__doc__)
    zephon, rzephon, source, work = map(os.path.abspath, sys.argv[1:])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    run = lambda *args, **kw: subprocess.run(list(args), cwd=work, capture_output=True, text=True, timeout=60, **kw)
    for step in ([zephon, "asm", os.path.join(source, "locks.txt"), "-o", "LOCKS.TSK"],
                 [zephon, "env", "asm", os.path.join(source, "..", "..", "..", "examples", "entry_screen", "env.txt"),
                  "-o", "ZEPENV.DAT"],
                 [zephon, "isam", "create-lockfile"]):
        result = run(*step)
        if result.returncode != 0:
            fail("%s: %s" % (" ".join(step), result.stderr))
    shutil.copy(os.path.join(source, "..", "..", "..", "examples", "entry_screen", "quorell.cfg"), work)
    for user, password in (("alice", "wonder land"), ("bob", "b0b's secret")):
        result = run(zephon, "serve-login", "add", "logins", user, input=password + "\n")
        if result.returncode != 0:
            fail("serve-login add: " + result.stderr)
    if "wonder" in open(os.path.join(work, "logins")).read():
        fail("the logins file holds a password in the clear")
    if os.stat(os.path.join(work, "logins")).st_mode & 0o077:
        fail("the logins file can be read by others")

    # The headless display's picture of a customer locked by this user.
    with open(os.path.join(work, "mine.script"), "w") as f:
        f.write(HELP_BOX + "key Enter\nexpect-field State \"yours           \"\nscreenshot mine.png\nkey Esc\n")
    result = run(rzephon, "--display=headless", "--script", "mine.script", "LOCKS.TSK")
    if result.returncode != 0:
        fail("the headless run ended with %d: %s" % (result.returncode, result.stderr))

    refused = run(zephon, "serve", "LOCKS.TSK", "--listen", "0.0.0.0:0", "--logins", "logins")
    if refused.returncode == 0 or "needs TLS" not in refused.stderr:
        fail("listening beyond loopback without TLS or a proxy was not refused: %s" % refused.stderr)
    print("another address without TLS or a proxy: refused")

    gateway = Gateway([zephon, "serve", "LOCKS.TSK", "--listen", "127.0.0.1:0", "--logins", "logins",
                       "--runtime", rzephon, "--sessions", "2", "--idle", "300"], work)
    browser = Browser()
    try:
        def matches(page, name):
            shot = page.screenshot(WIDTH, HEIGHT)
            with open(os.path.join(work, "browser-" + name), "wb") as f:
                f.write(shot)
            count, where = differing_pixels(png_pixels(shot), png_pixels(open(os.path.join(work, name), "rb").read()))
            if count:
                fail("%s: %d pixels differ from the headless display's (%s)" % (name, count, where))

        if post_login(gateway.port, "alice", "wrong")[0] != 403:
            fail("a wrong password was not refused")
        if post_login(gateway.port, "mallory", "wonder land")[0] != 403:
            fail("an unknown user was not refused")
        connection = http.client.HTTPConnection("127.0.0.1", gateway.port, timeout=30)
        connection.request("POST", "/login", "user=alice&password=wonder+land",
                           {"Content-Type": "application/x-www-form-urlencoded", "Origin": "http://evil.example"})
        if connection.getresponse().status != 403:
            fail("a sign-in posted from another site was not refused")
        connection.close()
        print("wrong password, unknown user, a sign-in from another site: refused")

        alice = sign_in(browser, gateway.port, "alice", "wonder land")
        alice_pid = int(gateway.expect(r"session 1 for alice started \(process (\d+)\)").group(1))
        bob = sign_in(browser, gateway.port, "bob", "b0b's secret")
        bob_pid = int(gateway.expect(r"session 2 for bob started \(process (\d+)\)").group(1))
        if alice_pid == bob_pid:
            fail("the two sessions share one process")

        alice.key("Enter")
        alice.evaluate("zephonSync()")
        matches(alice, "mine.png")
        locks = run(zephon, "locks", "list").stdout
        if not re.search(r"CUSTOMER .* %d L\s*$" % alice_pid, locks, re.M):
            fail("the lock file does not show alice's lock: %s" % locks)

        # While alice holds customer 42, the headless display's picture of a refused lock.
        with open(os.path.join(work, "held.script"), "w") as f:
            f.write(HELP_BOX + "key Enter\nexpect-field State \"held by another \"\nscreenshot held.png\nkey Esc\n")
        result = run(rzephon, "--display=headless", "--script", "held.script", "LOCKS.TSK")
        if result.returncode != 0:
            fail("the headless run beside alice ended with %d: %s" % (result.returncode, result.stderr))
        bob.key("Enter")
        bob.evaluate("zephonSync()")
        matches(bob, "held.png")
        print("alice holds customer 42; bob is refused it")

        # The session limit: two are running.
        status, _, _ = post_login(gateway.port, "alice", "wonder land")
        if status != 503:
            fail("a third session beyond --sessions 2 was not refused (status %d)" % status)
        print("a third session beyond the limit: refused")

        # A socket from another origin, or without the session's cookie, gets nothing.
        upgrade = {"Upgrade": "websocket", "Connection": "Upgrade", "Sec-WebSocket-Version": "13",
                   "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==", "Host": "127.0.0.1:%d" % gateway.port}
        if status_of(gateway.port, "/s/2/", {}) != 403 or status_of(gateway.port, "/s/2/ws", upgrade) != 403:
            fail("a request without the session's cookie was not refused")
        cookie = bob.command("Network.getCookies", {"urls": ["http://127.0.0.1:%d/s/2/" % gateway.port]})["cookies"]
        if len(cookie) != 1 or not cookie[0]["httpOnly"]:
            fail("the session cookie is not one HttpOnly cookie: %s" % cookie)
        upgrade["Cookie"] = "%s=%s" % (cookie[0]["name"], cookie[0]["value"])
        if status_of(gateway.port, "/s/2/ws", dict(upgrade, Origin="http://evil.example")) != 403:
            fail("a socket from another origin was not refused")
        if status_of(gateway.port, "/s/1/ws", dict(upgrade, Origin="http://" + upgrade["Host"])) != 403:
            fail("bob's cookie opened alice's session")
        print("no cookie, another origin, another session's cookie: refused")

        # alice leaves: her task ends, her process with it, and bob gets the customer.
        alice.key("Esc")
        gateway.expect(r"session 1 ended \(the application ended\)")
        bob.key("Enter")
        bob.evaluate("zephonSync()")
        matches(bob, "mine.png")
        print("alice left; bob now holds customer 42")

        # bob closes his page: the gateway ends his process.
        bob.close()
        gateway.expect(r"session 2 ended \(the page closed\)")
        deadline = time.monotonic() + 10
        while alive(bob_pid):
            if time.monotonic() > deadline:
                fail("bob's runtime still runs after his page closed")
            time.sleep(0.05)
        print("a closed page ends its runtime process")
        if gateway.stop() != 0:
            fail("the gateway did not stop cleanly: %s" % gateway.seen)
    finally:
        browser.close()
        gateway.stop()
    check_tls_and_proxy(zephon, rzephon, work, run)


def check_tls_and_proxy(zephon, rzephon, work, run):
    """TLS with a certificate of the test's own, the idle time, and a proxy the only peer."""
    made = run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out", "cert.pem",
               "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1")
    if made.returncode != 0:
        fail("openssl cannot make a certificate: " + made.stderr)
    gateway = Gateway([zephon, "serve", "LOCKS.TSK", "--listen", "127.0.0.1:0", "--logins", "logins", "--runtime",
                       rzephon, "--cert", "cert.pem", "--key", "key.pem", "--idle", "1"], work)
    try:
        tls = ssl.create_default_context(cafile=os.path.join(work, "cert.pem"))
        status, location, cookie = post_login(gateway.port, "alice", "wonder land", tls)
        if status != 303 or location != "/s/1/" or "Secure" not in cookie or "HttpOnly" not in cookie:
            fail("signing in over TLS: status %d, location %s, cookie %s" % (status, location, cookie))
        gateway.expect(r"session 1 ended \(idle\)", timeout=15)
        print("over TLS: signed in, a secure cookie; a session without input ended after its idle time")
    finally:
        gateway.stop()

    gateway = Gateway([zephon, "serve", "LOCKS.TSK", "--listen", "127.0.0.1:0", "--logins", "logins",
                       "--behind-proxy", "127.0.0.2"], work)
    try:
        try:
            status = status_of(gateway.port, "/", {})
        except (ConnectionError, http.client.HTTPException):
            status = None
        if status is not None:
            fail("behind a proxy, another peer got an answer (%d)" % status)
        print("behind a proxy: another peer is not answered")
    finally:
        gateway.stop()


if __name__ == "__main__":
    main()
