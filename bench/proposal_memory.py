#!/usr/bin/env python3
"""An assistant's large proposals in the running app, each cancelled: memory.

Runs the app with its test driver (tests/e2e/TestApp.cpp, built as
vellquin_test_app) on a fresh home, waits until its memory has settled, then
sends a propose call of N new shortcuts over the app's socket four times; each
time the review shows in the Manager (which stays open) it is cancelled as
the person's Cancel would, and the call's answer read. Prints the resident
memory (VmRSS) at idle, while each proposal shows and a few seconds after
each Cancel, in MB above idle. Idle is taken after a proposal of 100 has been
shown and cancelled, so the Manager and its review screen are open and have
drawn rows once, as the in-process bench_review_screen takes it.

    xvfb-run -a dbus-run-session -- python3 bench/proposal_memory.py build/tests/vellquin_test_app [N]

ROUNDS=7 in the environment makes seven calls instead of four.
"""
import json
import os
import queue
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

from heavy_requests import fresh_home, read_reply, rss_mb, tool_text, wait_for_socket


def settled(pid, quiet_seconds=5, step=1.0, within_mb=1.0, limit=90):
    """Waits until the resident memory has moved less than within_mb for
    quiet_seconds (the content blocker's rules leave within half a minute)."""
    last = rss_mb(pid)
    still = 0.0
    waited = 0.0
    while still < quiet_seconds and waited < limit:
        time.sleep(step)
        waited += step
        now = rss_mb(pid)
        still = still + step if abs(now - last) < within_mb else 0.0
        last = now
    return last


def main():
    program = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    home = tempfile.mkdtemp(prefix="vellquin-proposals-")
    try:
        runtime, environment = fresh_home(home, "Home", [], {"assistantsEnabled": {"bool": True}})
        environment["GSETTINGS_BACKEND"] = "memory"
        app = subprocess.Popen([program], env=environment, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True, bufsize=1)
        said = queue.Queue()
        threading.Thread(target=lambda: [said.put(line.strip()) for line in app.stdout], daemon=True).start()

        def heard(prefix, timeout=120):
            """The driver's next line that starts with prefix; past the
            deadline the run fails."""
            end = time.monotonic() + timeout
            while True:
                left = end - time.monotonic()
                try:
                    line = said.get(timeout=left) if left > 0 else None
                except queue.Empty:
                    line = None
                if line is None:
                    sys.exit(f"the driver never said {prefix!r} within {timeout} s")
                if line.startswith(prefix):
                    return line

        heard("driver ready")
        path = os.path.join(runtime, "vellquin", "vellquin.sock")
        wait_for_socket(path, app)
        def proposal(size):
            shortcuts = [{"name": f"Page {i}", "target": {"kind": "url", "url": f"https://site{i}.example/"}}
                         for i in range(size)]
            return json.dumps({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                               "params": {"name": "propose", "arguments": {
                                   "bars": [{"destination": {"kind": "active"}, "shortcuts": shortcuts}]}}}) + "\n"

        def cancelled(line):
            """Sends the call, cancels its review once shown; the time to
            presented, VmRSS 1 s after, and the call's status."""
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                s.settimeout(600)
                s.connect(path)
                start = time.monotonic()
                s.sendall(line.encode())
                shown = int(heard("presented ").split()[1])
                took = time.monotonic() - start
                time.sleep(1)
                showing = rss_mb(app.pid)
                app.stdin.write(f"decline {shown}\n")
                reply = read_reply(s)
            # A refusal or an error fails the run: its figures would not be
            # a cancelled proposal's.
            status = json.loads(tool_text(reply)).get("status")
            if status != "declined":
                sys.exit(f"the proposal was not declined: {status!r}")
            return took, showing, status

        cancelled(proposal(100))
        idle = settled(app.pid)
        print(f"{count} additions; idle VmRSS {idle:.0f} MB")
        line = proposal(count)
        for round in range(1, int(os.environ.get("ROUNDS", "4")) + 1):
            took, showing, status = cancelled(line)
            after = settled(app.pid, quiet_seconds=3)
            print(f"round {round}: presented in {took:.2f} s; shown {showing - idle:+.1f} MB, "
                  f"after Cancel ({status}) {after - idle:+.1f} MB above idle")
        app.stdin.close()
        app.terminate()
        if app.wait(timeout=30) not in (0, -15):
            sys.exit(f"the app ended with status {app.returncode}")
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
