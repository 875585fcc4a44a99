"""Debian's screen reader, Orca, run in the session with its speech and
braille off: its debug log says what it would have spoken ("SPEECH OUTPUT")
and why it stayed silent, so a case can check what a listener hears.

Orca keeps its settings in a folder of its own (-u), made here, so a person's
own settings never take part. Absent Orca, the cases that need it skip.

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
        self.process = subprocess.Popen(
            [PROGRAM, "--replace", "--disable", "speech", "--disable", "braille", "--user-prefs", prefs, "--debug-file", os.ttyname(self._far_end)],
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
        return [m.group(1) for m in re.finditer(r"SPEECH OUTPUT: '(.*?)'", text)]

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
