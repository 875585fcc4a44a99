"""The harness's deadlines, without a desktop: a case that hangs fails at
its own deadline, its evidence is kept, and the cases after it run; a case
that takes longer than the deadline but keeps giving inputs passes. One
clock for the whole group cut the cases that worked after a slow one."""

import contextlib
import io
import signal
import subprocess
import sys
import threading
import time

import atspi
import harness


class NoDesktop:
    """The session's part the harness touches, with nothing started."""

    def __init__(self, panel=False):
        pass

    def screenshot(self, path):
        raise RuntimeError("no display here")

    def close(self):
        pass


def hangs(context):
    threading.Event().wait()


def swallows_every_failure(context):
    # A step that takes any exception for one of its own and tries again.
    while True:
        try:
            threading.Event().wait()
        except Exception:
            pass


def works(context):
    pass


def deaf(context):
    # Stuck where the deadline's signal never reaches it, as in a call into
    # a library that blocks it.
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGALRM])
    threading.Event().wait()


def slow_but_working(context):
    # Longer than the deadline in all, never that long without an input.
    for step in range(5):
        atspi.inputs.append("%.3f key Tab" % time.monotonic())
        time.sleep(0.5)


def main():
    harness.Session = NoDesktop
    harness.CASE_DEADLINE = 1
    sys.argv = [sys.argv[0], "--vellquin", "/nonexistent/vellquin"]
    out = io.StringIO()
    status = None
    with contextlib.redirect_stdout(out):
        try:
            harness.run([hangs, works, swallows_every_failure, slow_but_working, works])
        except SystemExit as end:
            status = end.code
    said = out.getvalue()
    print(said)
    assert status == 1, status
    assert said.count("   passed in") == 3, "a slow case was cut, or the cases after a hung one did not run"
    assert "3 passed, 2 failed: hangs, swallows_every_failure" in said
    assert said.count("DeadlinePassed: the deadline passed") == 2
    assert said.count("evidence kept in") == 2
    # A harness stuck where no deadline reaches it ends by itself: the
    # group has no clock of its own in ctest.
    stuck = subprocess.run([sys.executable, __file__, "--stuck"], capture_output=True, text=True)
    print(stuck.stdout)
    assert stuck.returncode == 2, stuck.returncode
    assert "the harness hangs" in stuck.stdout
    print("harness deadlines: 2 passed, 0 failed")


def stuck():
    harness.Session = NoDesktop
    harness.CASE_DEADLINE = 1
    harness.CLOSING_DEADLINE = 1
    sys.argv = [sys.argv[0], "--vellquin", "/nonexistent/vellquin"]
    harness.run([deaf, works])


if __name__ == "__main__":
    stuck() if sys.argv[1:] == ["--stuck"] else main()
