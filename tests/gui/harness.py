"""Runs one group of whole-program cases in one desktop session.

A group file lists its cases as functions taking a Context; the harness
starts the session once, runs the cases in order and, for a case that
fails, keeps a screenshot, the accessibility tree and the program's log in
the failure folder it prints. Each case has a deadline of its own
(CASE_DEADLINE), started again by each of its inputs: a case that hangs
fails there, with that evidence, and the next one runs; a slow machine
only makes the group longer. A case whose program logged a GTK critical,
a failed assertion or a second C++ wrapper for a C instance (a widget used
after its wrapper was deleted) fails, even when its steps all passed.
"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import threading
import time
import traceback

import atspi
from session import DEFAULT_TIMEOUT, App, Failure, Session

# Seconds a case may go without giving an input (a key, a click): thirty of
# a step's waits (DEFAULT_TIMEOUT), far past the longest a working case
# waits between two inputs on a loaded machine, so only a case that hangs
# meets it; each input starts it again, so a slow case is never cut.
CASE_DEADLINE = 600
# Seconds to keep a failed case's evidence and close its programs.
CLOSING_DEADLINE = 6 * DEFAULT_TIMEOUT


class DeadlinePassed(BaseException):
    """Not an Exception: a step that takes any failure for one of its own
    and tries again must not take this one."""


def _deadline_passed(signum, frame):
    raise DeadlinePassed("the deadline passed: the case hangs")


class _Inputs(list):
    """The case's inputs (atspi.inputs): each one starts its deadline again."""

    armed = False

    def append(self, item):
        super().append(item)
        if self.armed:
            within(CASE_DEADLINE)


_armed_until = None  # monotonic seconds of the armed deadline, or None


def within(seconds):
    """Arms the deadline of what runs next (0 disarms it). Once passed, it
    is said again every ten seconds, in case a step's own `except` took it
    for one of its failures."""
    global _armed_until
    _armed_until = time.monotonic() + seconds if seconds else None
    signal.setitimer(signal.ITIMER_REAL, seconds, 10 if seconds else 0)


def _watch_the_harness():
    """Ends the harness when a deadline passed long ago and the case never
    heard it: its thread is stuck where no signal reaches it. The group
    then fails here, not at a clock for the whole group, which cut slow
    groups whose every case worked."""
    while True:
        time.sleep(1)
        until = _armed_until
        if until is not None and time.monotonic() > until + CLOSING_DEADLINE:
            print("   the harness hangs: a deadline passed %.0f s ago unheard"
                  % (time.monotonic() - until), flush=True)
            os._exit(2)

# A widget's lifetime fault, and a style rule GTK could not read (so it
# draws nothing of what it says).
LOGGED_FAULTS = ("Gtk-CRITICAL", "GLib-GObject-CRITICAL", "2nd C++ wrapper", "assertion", "Theme parser error")
# The web engine's own processes write into the program's log too: in their
# sandbox GLib names them "process", else by their programs. Their faults
# are the engine's (a GObject critical now and then while a page closes),
# not the program's.
ENGINE_PROCESSES = ("(process:", "(WebKitWebProcess:", "(WebKitNetworkProcess:", "(WebKitGPUProcess:")
# GTK 4.8's own faults, with no frame of the program's on their stack:
# - a handler GTK connects to a widget's "map" asks for the monitor of a
#   surface that is on none yet (no size or place) and reads its geometry
#   unchecked; seen under load as a window closes over the Manager.
TOOLKIT_FAULTS = ("gdk_monitor_get_geometry: assertion 'GDK_IS_MONITOR (monitor)' failed",)


class Context:
    def __init__(self, session, arguments):
        self.session = session
        self.vellquin = arguments.vellquin
        self.mcp = arguments.mcp
        self.apps = []
        self.cleanups = []

    def app(self, **options):
        app = App(self.session, self.vellquin, **options)
        self.apps.append(app)
        return app

    def check_logs(self):
        """Fails on the lines of a logged fault in any program's log."""
        for app in self.apps:
            if not os.path.exists(app.log_path):
                continue
            bad = [line for line in app.log().splitlines()
                   if any(mark in line for mark in LOGGED_FAULTS) and not line.startswith(ENGINE_PROCESSES)
                   and not any(fault in line for fault in TOOLKIT_FAULTS)]
            if bad:
                raise Failure("vellquin logged:\n" + "\n".join(bad[:20]))

    def close_apps(self):
        for app in self.apps:
            try:
                app.quit()
            except Failure:
                pass
        self.apps = []
        for cleanup in reversed(self.cleanups):
            cleanup()
        self.cleanups = []


def run(cases, panel=False):
    parser = argparse.ArgumentParser()
    parser.add_argument("--vellquin", required=True)
    parser.add_argument("--mcp")
    parser.add_argument("only", nargs="*", help="names of the cases to run; all when none")
    arguments = parser.parse_args()
    chosen = [case for case in cases if not arguments.only or case.__name__ in arguments.only]

    global _armed_until
    # The watcher is started with the deadline's signal blocked, so the
    # signal lands on the cases' thread, the one it interrupts.
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGALRM])
    threading.Thread(target=_watch_the_harness, daemon=True).start()
    signal.pthread_sigmask(signal.SIG_UNBLOCK, [signal.SIGALRM])
    # The session's start and end are watched, with no signal of their own.
    _armed_until = time.monotonic() + CLOSING_DEADLINE
    session = Session(panel=panel)
    _armed_until = None
    signal.signal(signal.SIGALRM, _deadline_passed)
    atspi.inputs = _Inputs()
    failed = []
    try:
        for case in chosen:
            context = Context(session, arguments)
            print("--", case.__name__, flush=True)
            atspi.inputs.clear()
            started = time.monotonic()
            try:
                within(CASE_DEADLINE)
                atspi.inputs.armed = True
                case(context)
                atspi.inputs.armed = False
                context.check_logs()
                within(0)
                print("   passed in %.1f s" % (time.monotonic() - started), flush=True)
            except (Exception, DeadlinePassed):
                atspi.inputs.armed = False
                within(CLOSING_DEADLINE)
                failed.append(case.__name__)
                print("   FAILED", flush=True)
                failure = traceback.format_exc()
                print(failure, end="", flush=True)
                try:
                    keep_evidence(session, context, case.__name__, failure, started)
                except DeadlinePassed:
                    print("   the evidence was cut short by its deadline", flush=True)
            finally:
                within(CLOSING_DEADLINE)
                try:
                    context.close_apps()
                except DeadlinePassed:
                    print("   closing the case's programs passed its deadline", flush=True)
                within(0)
    finally:
        within(0)
        _armed_until = time.monotonic() + CLOSING_DEADLINE
        session.close()
    print("%d passed, %d failed%s" % (len(chosen) - len(failed), len(failed),
                                      (": " + ", ".join(failed)) if failed else ""))
    sys.exit(1 if failed else 0)


def keep_evidence(session, context, name, failure, started):
    folder = tempfile.mkdtemp(prefix="vellquin-gui-%s-" % name)
    # The last inputs, in seconds from the case's start, and the failure's
    # own time: which step it stopped after, and how long it waited there.
    steps = ["%7.2f s  %s" % (float(at) - started, what)
             for at, what in (line.split(" ", 1) for line in atspi.inputs)]
    steps.append("%7.2f s  (the failure)" % (time.monotonic() - started))
    print("   the last inputs:\n" + "\n".join("   | " + line for line in steps[-12:]))
    with open(os.path.join(folder, "failure.txt"), "w") as f:
        f.write(failure + "\ninputs:\n" + "\n".join(steps) + "\n")
    try:
        session.screenshot(os.path.join(folder, "screen.png"))
    except Exception as error:
        print("no screenshot:", error)
    for index, app in enumerate(context.apps):
        if app.process and app.process.poll() is not None:
            print("   vellquin had ended, with status", app.process.returncode)
        if os.path.exists(app.log_path):
            shutil.copy(app.log_path, os.path.join(folder, "app-%d.log" % index))
            # The log's end in the output too: on a CI machine the folder is gone.
            tail = app.log().splitlines()[-30:]
            print("   the end of its log:\n" + "\n".join("   | " + line for line in tail))
        try:
            if app.process:
                root = atspi.app_root(app.process.pid, timeout=2)
                keyboard = ["the active window: %s" % atspi.active_x_window_name()]
                for window in atspi.windows(root):
                    if atspi.is_visible(window):
                        focus = atspi.focused(window)
                        keyboard.append("%r%s, its focus on %s" % (
                            window.name, " (active)" if atspi.is_active(window) else "",
                            "%s %r" % (atspi.role_name(focus), focus.name) if focus is not None else "nothing"))
                print("   " + "\n   ".join(keyboard))
                with open(os.path.join(folder, "tree-%d.txt" % index), "w") as f:
                    f.write("\n".join(keyboard) + "\n\n" + atspi.dump(root))
        except Exception as error:
            print("no tree:", error)
        for store in ("bars.json", "library.json", "grants.json"):
            path = os.path.join(app.support, store)
            if os.path.exists(path):
                shutil.copy(path, os.path.join(folder, "%d-%s" % (index, store)))
    print("   evidence kept in", folder)
