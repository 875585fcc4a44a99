"""One desktop session for the whole-program GUI cases, and the vellquin
program run in it as a person runs it.

A session is a virtual display (Xvfb), a private session bus with the
accessibility bus on it (at-spi-bus-launcher, started by D-Bus activation
when GTK asks for it), a window manager (xfwm4) and, where the tray is
involved, a panel with a StatusNotifierItem host (xfce4-panel's tray
plugin). The cases find controls through the accessibility tree (Debian's
python3-pyatspi over libatspi) and press keys and click through XTest
(xdotool), so they use only what a person or a screen reader uses.

Every wait is on an event (a window in the tree, a file changing, a bus
name) with a bounded timeout; nothing sleeps for a fixed time.
"""

import json
import os
import random
import shutil
import signal
import subprocess
import tempfile
import time

DEFAULT_TIMEOUT = 20.0
APP_ID = "com.tessaloven.Vellquin"

PANEL_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
    </property>
    <property name="plugin-2" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
"""


class Failure(AssertionError):
    pass


def wait_until(condition, what, timeout=DEFAULT_TIMEOUT, interval=0.05):
    """Calls condition until it answers something true and returns that;
    fails naming `what` when the time runs out first."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


class Session:
    """Xvfb, a private bus with the accessibility bus, xfwm4 and, if asked,
    xfce4-panel. The environment of this process is pointed at it, so the
    AT-SPI client and xdotool talk to this session only."""

    def __init__(self, panel=False, width=1280, height=800):
        self.root = tempfile.mkdtemp(prefix="vellquin-gui-")
        self.processes = []
        self.width, self.height = width, height
        try:
            self._start(panel)
        except BaseException:
            self.close()
            raise

    def _spawn(self, argv, env, log_name, pass_fds=()):
        with open(os.path.join(self.root, log_name), "ab") as log:
            process = subprocess.Popen(argv, env=env, stdout=log, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL, start_new_session=True, pass_fds=pass_fds)
        self.processes.append(process)
        return process

    def _start(self, panel):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE",
                            "GTK_A11Y", "WAYLAND_DISPLAY", "XAUTHORITY")}
        # The session's own homes: the panel's settings live in its config.
        env["HOME"] = os.path.join(self.root, "session-home")
        env["XDG_CONFIG_HOME"] = os.path.join(self.root, "session-home", "config")
        env["XDG_RUNTIME_DIR"] = os.path.join(self.root, "runtime")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        panel_dir = os.path.join(env["XDG_CONFIG_HOME"], "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(panel_dir)
        with open(os.path.join(panel_dir, "xfce4-panel.xml"), "w") as f:
            f.write(PANEL_CONFIG)

        # -noreset: the server would start afresh whenever its last client
        # leaves (the accessibility bus launcher does early), failing whoever
        # connects then.
        # A number away from those xvfb-run (99 up) and -displayfd (0 up)
        # take, so sessions side by side do not race for one.
        number = ""
        for attempt in range(10):
            candidate = random.randrange(1000, 30000)
            read_end, write_end = os.pipe()
            xvfb = self._spawn(["Xvfb", ":%d" % candidate, "-displayfd", str(write_end), "-screen", "0",
                                "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp",
                                "-noreset",
                                # No key repeats: a starved server can see a typed key
                                # held past the repeat delay and type it twice.
                                "-ardelay", "60000"],
                               env, "xvfb.log", pass_fds=(write_end,))
            os.close(write_end)
            with os.fdopen(read_end) as pipe:
                number = pipe.readline().strip()  # empty when it could not take the number
            if number:
                break
            xvfb.wait()
            self.processes.remove(xvfb)
        if not number:
            raise Failure("Xvfb did not start")
        env["DISPLAY"] = ":" + number

        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               env=env, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                               start_new_session=True)
        self.processes.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise Failure("the session bus did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env = env
        os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        os.environ.pop("NO_AT_BRIDGE", None)

        # The accessibility bus: asked for now, so GTK and the client find it.
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.a11y.Bus.GetAddress"], env=env, check=True, stdout=subprocess.DEVNULL,
                       timeout=DEFAULT_TIMEOUT)

        self._spawn(["xfwm4", "--compositor=off", "--sm-client-disable"], env, "xfwm4.log")
        wait_until(lambda: self._root_property("_NET_SUPPORTING_WM_CHECK"), "the window manager")
        if panel:
            self._spawn(["xfce4-panel", "--sm-client-disable"], env, "panel.log")
            wait_until(lambda: self.bus_has_name("org.kde.StatusNotifierWatcher"), "the tray host")

    def _root_property(self, name):
        out = subprocess.run(["xprop", "-root", name], env=self.env, capture_output=True, text=True)
        return out.returncode == 0 and "not found" not in out.stdout and "no such atom" not in out.stdout

    def bus_has_name(self, name):
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
                             env=self.env, capture_output=True, text=True)
        return "boolean true" in out.stdout

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return path

    def close(self):
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except (ProcessLookupError, PermissionError):
                pass
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        if os.environ.get("VELLQUIN_GUI_KEEP"):
            print("kept", self.root)
        else:
            shutil.rmtree(self.root, ignore_errors=True)


class App:
    """The vellquin program on a private home in the session: its config,
    data and cache folders are the home's, so the cases read the files it
    writes (bars.json, grants.json, settings.json)."""

    def __init__(self, session, program, home=None, settings=None, files=None, extra_env=None,
                 arguments=()):
        self.session = session
        self.program = program
        self.home = home or tempfile.mkdtemp(prefix="home-", dir=session.root)
        self.config = os.path.join(self.home, "config")
        self.data = os.path.join(self.home, "data")
        self.cache = os.path.join(self.home, "cache")
        self.support = os.path.join(self.data, "Vellquin")
        for folder in (self.config, self.support, self.cache):
            os.makedirs(folder, exist_ok=True)
        shared_filters = os.environ.get("VELLQUIN_TEST_CONTENT_FILTERS")
        link = os.path.join(self.cache, "Vellquin", "ContentFilters")
        if shared_filters and not os.path.lexists(link):
            os.makedirs(shared_filters, exist_ok=True)
            os.makedirs(os.path.dirname(link), exist_ok=True)
            os.symlink(shared_filters, link)
        if settings is not None:
            os.makedirs(os.path.join(self.config, "Vellquin"), exist_ok=True)
            with open(self.settings_path(), "w") as f:
                json.dump(settings, f)
        for name, document in (files or {}).items():
            with open(os.path.join(self.support, name), "w") as f:
                json.dump(document, f)
        self.env = dict(session.env)
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "XDG_CACHE_HOME": self.cache,
            "GDK_BACKEND": "x11",
            "GSK_RENDERER": "cairo",
            "GTK_A11Y": "atspi",
            "GTK_USE_PORTAL": "0",
            "GSETTINGS_BACKEND": "memory",
            "LANG": "C.UTF-8",
        })
        self.env.update(extra_env or {})
        self.log_path = os.path.join(self.home, "app.log")
        self.arguments = list(arguments)
        self.process = None
        self.start()

    def settings_path(self):
        return os.path.join(self.config, "Vellquin", "settings.json")

    def library_path(self):
        return os.path.join(self.support, "bars.json")

    def grants_path(self):
        return os.path.join(self.support, "grants.json")

    def start(self):
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen([self.program] + self.arguments, env=self.env, stdout=log,
                                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                            cwd=self.home)
        # Up once it holds its name on the bus: a second start before that
        # would be a second program rather than a request to the first.
        wait_until(lambda: self.process.poll() is not None or self.session.bus_has_name(APP_ID),
                   "vellquin on the session bus")
        if self.process.poll() is not None:
            raise Failure("vellquin ended at its start: " + self.log()[-2000:])

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def quit(self):
        """Ends the program as the session does at logout (SIGTERM) and waits,
        so its pending writes are on disk."""
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=DEFAULT_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                raise Failure("vellquin did not end on SIGTERM")
        self.process = None

    def restart(self):
        self.quit()
        self.start()

    def read_json(self, path):
        try:
            with open(path) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def wait_for_file(self, path, condition, what, timeout=DEFAULT_TIMEOUT):
        """Waits until the JSON file at path reads and condition(document)
        holds; the program writes its stores a moment after a change."""
        last = [None]

        def read():
            last[0] = self.read_json(path)
            return last[0] is not None and condition(last[0]) and last[0]
        try:
            return wait_until(read, what + " in " + os.path.basename(path), timeout)
        except Failure as failure:
            raise Failure("%s; it reads: %s" % (failure, json.dumps(last[0])[:3000])) from None


class Screen:
    """A screenshot of the whole display as RGB pixels, for the cases whose
    point is what is drawn."""

    def __init__(self, session):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=session.env,
                             capture_output=True, check=True).stdout
        # P6, width, height, maximum, then the bytes.
        fields, position = [], 0
        while len(fields) < 4:
            while raw[position:position + 1].isspace():
                position += 1
            end = position
            while not raw[end:end + 1].isspace():
                end += 1
            fields.append(raw[position:end])
            position = end
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = raw[position + 1:]

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.data[offset:offset + 3])

    def count(self, colour, box=None, tolerance=8):
        """How many pixels in box (x, y, width, height) are colour."""
        x0, y0, w, h = box or (0, 0, self.width, self.height)
        found = 0
        for y in range(max(0, y0), min(self.height, y0 + h)):
            for x in range(max(0, x0), min(self.width, x0 + w)):
                p = self.pixel(x, y)
                if all(abs(p[i] - colour[i]) <= tolerance for i in range(3)):
                    found += 1
        return found
