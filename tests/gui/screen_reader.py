"""Debian's screen reader, Orca, run in the session with its braille off and
its speech on but pointed at no speech server (so it says nothing aloud and
starts none): its debug log says what it would have spoken ("SPEECH
OUTPUT"), messages too, and why it stayed silent, so a case can check what a
listener hears.

Orca keeps its settings in a folder of its own (-u), made here, so a person's
own settings never take part. Absent Orca, or with another Orca running for
this user (which Orca would end or refuse to stand beside), the cases that
need it skip.

Orca writes its log through a file it opens itself, block-buffered unless it
is a terminal: to a plain file, the lines since the last 8 KiB stay in its
buffer while it waits for events, which looked like a stall at its start.
So its log is a pseudo-terminal's far end, read here as it writes, line by
line.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import tty

from session import DEFAULT_TIMEOUT, Failure, wait_until

PROGRAM = shutil.which("orca")


def installed():
    return PROGRAM is not None


def others_running():
    """The ids of the Orcas this user runs anywhere on the machine. Orca
    finds its other copies by name and user only: started with --replace it
    ends them all, a person's own screen reader among them, and started
    without it beside one it refuses to run."""
    out = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
    return out.stdout.split()


def start(session):
    """A screen reader of the session's own, or None with the reason printed
    (the case then says it skipped): never one that would end or stand
    beside another this user runs."""
    if not installed():
        print("   skipped: Orca is not installed")
        return None
    others = others_running()
    if others:
        print("   skipped: another Orca runs for this user (%s); this one would end it" % ", ".join(others))
        return None
    try:
        return ScreenReader(session)
    except Refused as refused:
        print("   skipped:", refused)
        return None


class Refused(Exception):
    """Orca would not start: another copy of it came up meanwhile."""


class ScreenReader:
    def __init__(self, session):
        self.folder = tempfile.mkdtemp(prefix="orca-", dir=session.root)
        self.log_path = os.path.join(self.folder, "debug.log")
        self._text = []
        self._lock = threading.Lock()
        self._terminal, self._far_end = os.openpty()
        tty.setraw(self._far_end)  # lines as written, without a carriage return added
        self._reader = threading.Thread(target=self._read_log, daemon=True)
        self._reader.start()
        prefs = os.path.join(self.folder, "prefs")
        os.makedirs(prefs)
        env = dict(session.env)
        env["HOME"] = os.path.join(self.folder, "home")
        os.makedirs(env["HOME"])
        # Speech on, so what Orca says only when it speaks (a changed
        # description, a message) is in its log too; with no speech server
        # to reach, and none started for it, nothing is heard.
        env["SPEECHD_ADDRESS"] = "unix_socket:" + os.path.join(self.folder, "no-speech-server")
        env["SPEECHD_CMD"] = "/bin/false"
        self.process = subprocess.Popen(
            [PROGRAM, "--disable", "braille", "--user-prefs", prefs, "--debug-file", os.ttyname(self._far_end)],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
            start_new_session=True)
        # Ready once it listens to the programs' events.
        try:
            wait_until(lambda: self.process.poll() is not None or "Startup complete" in self.log(),
                       "the screen reader to start", 3 * DEFAULT_TIMEOUT)
        except Failure as failure:
            self.close()
            raise Failure("%s; its log ends:\n%s" % (failure, self.log()[-3000:])) from None
        if self.process.poll() is not None:
            if others_running():
                self.close()
                raise Refused("another Orca came up for this user as this one started")
            raise Failure("the screen reader ended at its start:\n" + self.log()[-3000:])
        self.mark = 0

    def _read_log(self):
        with open(self.log_path, "wb") as kept:
            while True:
                try:
                    chunk = os.read(self._terminal, 65536)
                except OSError:
                    return  # closed
                if not chunk:
                    return
                kept.write(chunk)
                kept.flush()
                with self._lock:
                    self._text.append(chunk.decode(errors="replace"))

    def log(self):
        with self._lock:
            if len(self._text) > 1:
                self._text[:] = ["".join(self._text)]
            return self._text[0] if self._text else ""

    def spoken(self):
        """Every utterance since the last call to heard_since_now, in order."""
        text = self.log()[self.mark:]
        # To the line's last quote before the voice Orca logs after it
        # ("{'established': False}"): a name may hold one ("this bar's").
        return [m.group(1) for m in re.finditer(r"SPEECH OUTPUT: '(.*)'(?:\{[^{}\n]*\})?[ \t]*$", text, re.M)]

    def heard_since_now(self):
        self.mark = len(self.log())

    def wait_to_hear(self, *words, timeout=DEFAULT_TIMEOUT):
        """Waits until Orca has spoken each of the words (in any utterances)
        since the mark; fails with what it did say and why it stayed
        silent."""
        def heard():
            said = " ".join(self.spoken())
            return all(word in said for word in words)
        try:
            wait_until(heard, "the screen reader to say %s" % ", ".join(repr(w) for w in words), timeout)
        except Failure as failure:
            reasons = [line for line in self.log()[self.mark:].splitlines()
                       if "not active and showing" in line or "defunct" in line or "Ignoring" in line]
            raise Failure("%s; it said: %s\nits reasons: %s" % (failure, self.spoken(), "\n".join(reasons[-15:]))) \
                from None

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        if self._far_end is not None:
            os.close(self._far_end)
            self._far_end = None
            self._reader.join(timeout=5)
            os.close(self._terminal)
