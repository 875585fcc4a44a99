#!/usr/bin/python3
"""The main loop's longest turn while the heavy write tools are asked and a
person applies what they propose, measured from outside.

Runs the test build of the app (its driver clicks the review screen's Apply
as a person would) on a fresh home with one bar of 5,000 links, the Manager
open on that bar, and asks over its socket: add_shortcuts with 10,000 links
of about 750 bytes each (7 MB; one call takes at most 10,000), applied;
set_icon with the longest value an icon takes (100 characters), applied;
remove_shortcuts of the 10,000 added, applied; first, add_shortcuts with one link, applied, as
the request's own anchor. Meanwhile a prober on the session bus asks the
main loop a question (org.gtk.Actions.List) again the moment it is answered
and keeps the slowest answer: a question waits for the turn under way, so
the slowest answer is about the longest turn. The anchor, in the same run,
is the slowest answer while the app is idle.

    xvfb-run -a dbus-run-session -- /usr/bin/python3 bench/main_loop_turns.py \
        build/tests/vellquin_test_app

Needs python3-dbus (Debian's python3, not a virtual environment's).
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from heavy_requests import ask, large_home, read_reply, request, tool_text, wait_for_socket  # noqa: E402

APP_ID = "com.tessaloven.Vellquin"
APP_PATH = "/com/tessaloven/Vellquin"


class Prober(threading.Thread):
    """Asks the main loop one question after another; keeps the slowest."""

    def __init__(self):
        super().__init__(daemon=True)
        # A connection each: the prober's thread and the waiting one.
        self.actions = dbus.Interface(dbus.SessionBus(private=True).get_object(APP_ID, APP_PATH), "org.gtk.Actions")
        self.waiting = dbus.Interface(dbus.SessionBus(private=True).get_object(APP_ID, APP_PATH), "org.gtk.Actions")
        self.slowest = 0.0
        self.lock = threading.Lock()
        self.running = True

    def run(self):
        while self.running:
            start = time.monotonic()
            try:
                self.actions.List(timeout=600)
            except dbus.DBusException:
                pass
            took = time.monotonic() - start
            with self.lock:
                self.slowest = max(self.slowest, took)
            time.sleep(0.001)

    def settle(self, timeout=600):
        """Waits until three questions in a row are answered within 50 ms:
        the loop has done what it was given. Past the deadline the run
        fails: a loop that never settles has no figure to give."""
        end = time.monotonic() + timeout
        quick = 0
        while quick < 3:
            left = end - time.monotonic()
            if left <= 0:
                sys.exit(f"the main loop never settled within {timeout} s")
            start = time.monotonic()
            self.waiting.List(timeout=left)
            quick = quick + 1 if time.monotonic() - start < 0.05 else 0

    def take(self):
        with self.lock:
            slowest, self.slowest = self.slowest, 0.0
        return slowest * 1000


class Driver:
    """The test app's driver on its standard input and output."""

    def __init__(self, app):
        self.app = app
        self.lines = []
        self.changed = threading.Condition()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.app.stdout:
            with self.changed:
                self.lines.append(line.decode().strip())
                self.changed.notify_all()

    def wait_for(self, prefix, timeout=600):
        with self.changed:
            found = self.changed.wait_for(lambda: any(line.startswith(prefix) for line in self.lines), timeout)
            if not found:
                raise TimeoutError(prefix)
            line = next(line for line in self.lines if line.startswith(prefix))
            self.lines.remove(line)
            return line

    def say(self, line):
        self.app.stdin.write((line + "\n").encode())
        self.app.stdin.flush()


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/tests/vellquin_test_app")
    home = tempfile.mkdtemp(prefix="vellquin-turns-")
    app = None
    try:
        runtime, environment = large_home(home, {"assistantsEnabled": {"bool": True},
                                                 "assistantWritesEnabled": {"bool": True}})
        log = open(os.path.join(home, "app.log"), "w")
        app = subprocess.Popen([program], env=environment, stdout=subprocess.PIPE, stderr=log, stdin=subprocess.PIPE)
        driver = Driver(app)
        driver.wait_for("driver ready", 60)
        path = os.path.join(runtime, "vellquin", "vellquin.sock")
        wait_for_socket(path, app)
        print(f"pid {app.pid}", flush=True)
        subprocess.run(["gdbus", "call", "--session", "--dest", APP_ID, "--object-path", APP_PATH,
                        "--method", "org.gtk.Actions.Activate", "show-main", "[]", "{}"],
                       check=True, stdout=subprocess.DEVNULL)
        prober = Prober()
        prober.start()
        time.sleep(3)
        prober.take()
        time.sleep(2)
        print(f"anchor, idle with the Manager on the bar: longest turn {prober.take():.0f} ms", flush=True)

        def applied(name, line):
            """Sends the call, lets the review show, applies it as a person
            would and waits for the call's answer."""
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                s.settimeout(600)
                s.connect(path)
                prober.take()
                start = time.monotonic()
                s.sendall(line.encode())
                driver.wait_for("presented")
                shown = time.monotonic() - start
                # The screen draws on the turns after it is presented.
                time.sleep(0.5)
                prober.settle()
                until_shown = prober.take()
                start = time.monotonic()
                driver.say("press apply")
                if driver.wait_for("press apply") != "press apply done":
                    sys.exit(f"{name}: the review screen had no Apply to press")
                reply = read_reply(s)
                answered = time.monotonic() - start
                time.sleep(0.5)
                prober.settle()
                text = tool_text(reply)
                print(f"{name}: shown after {shown:.2f} s, longest turn until shown {until_shown:.0f} ms; "
                      f"applied and answered after {answered:.2f} s, longest turn from Apply {prober.take():.0f} ms; "
                      f"{text[:60]!r}", flush=True)
                return text

        long_path = "x" * 650
        # The same path for one small request: what showing and applying any
        # proposal costs the loop, beside which the large ones are read.
        applied("add_shortcuts, 1 addition", request("add_shortcuts", {"bar": "Large", "shortcuts": [
            {"name": "Single", "isInMenuBar": False, "target": {"kind": "url", "url": "https://single.example/"}}]}))
        additions = [{"name": f"Added {i}", "isInMenuBar": False,
                      "target": {"kind": "url", "url": f"https://added{i}.example/{long_path}"}} for i in range(10000)]
        line = request("add_shortcuts", {"bar": "Large", "shortcuts": additions})
        print(f"add_shortcuts line: {len(line) / (1 << 20):.1f} MB", flush=True)
        applied("add_shortcuts, 10,000 additions", line)

        listing = json.loads(tool_text(ask(path, request("list_shortcuts", {"bar": "Large"}))))
        ids = [shortcut["id"] for shortcut in listing["shortcuts"]]
        first = ids[0]
        # An icon's text takes at most 100 characters (TextBounds::iconText).
        applied("set_icon, 100-character value",
                request("set_icon", {"id": first, "icon": {"kind": "emoji", "value": "i" * 100}}))
        added = [shortcut["id"] for shortcut in listing["shortcuts"] if shortcut["name"].startswith("Added ")]
        line = request("remove_shortcuts", {"bar": "Large", "ids": added})
        print(f"remove_shortcuts line: {len(line) / (1 << 20):.1f} MB", flush=True)
        applied(f"remove_shortcuts, {len(added):,} ids", line)
        prober.running = False
    finally:
        if app:
            app.terminate()
            app.wait(timeout=30)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
