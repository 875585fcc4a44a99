#!/usr/bin/env python3
"""The main loop while the app starts on a library of about 60 MB.

Runs the built app on a fresh home whose one bar holds 280,000 links (three
of them in the panel), as the GUI suite's large-library case does, and asks
the main loop a D-Bus question every 50 ms (heavy_requests.Prober: a gdbus
process each, so each figure carries a process start). Prints the slowest
answer from the start until the app logs that the library is read, and the
slowest while it then idles, the anchor, in the same run. The run fails when
the app ends early, never reads the library or never answers.

    xvfb-run -a dbus-run-session -- python3 bench/large_library_start.py build/app/vellquin
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from heavy_requests import Prober, fresh_home

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from large_library import write_large_library  # noqa: E402


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/app/vellquin")
    home = tempfile.mkdtemp(prefix="vellquin-large-start-")
    app = None
    try:
        runtime, environment = fresh_home(home, "Large", [], {})
        library = os.path.join(home, "data", "Vellquin", "library.json")
        write_large_library(library)
        print(f"library: {os.path.getsize(library) / 1e6:.1f} MB", flush=True)
        log_path = os.path.join(home, "app.log")
        with open(log_path, "w") as log:
            app = subprocess.Popen([program], env=environment, stdout=log, stderr=log)

        def logged(text):
            with open(log_path) as f:
                return text in f.read()

        prober = Prober()
        prober.start()
        started = time.monotonic()
        while not logged("the large library is read"):
            if app.poll() is not None:
                sys.exit(f"the app ended ({app.returncode}) before the library was read")
            if time.monotonic() - started > 180:
                sys.exit("the library was not read within 180 s")
            time.sleep(0.1)
        read_after = time.monotonic() - started
        # The slowest answer that began before the read ended.
        while_read = prober.take()
        time.sleep(3)
        idle = prober.take()
        prober.running = False
        if while_read == 0 or idle == 0:
            sys.exit("the main loop never answered")
        print(f"read after {read_after:.1f} s; longest answer while it was read {while_read * 1000:.0f} ms, "
              f"idle after {idle * 1000:.0f} ms (anchor)", flush=True)
    finally:
        if app and app.poll() is None:
            app.terminate()
            app.wait(timeout=30)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
