#!/usr/bin/env python3
"""Heavy requests over the app's assistant socket, measured from outside.

Runs the built vellquin on a fresh home with a bar of 5,000 links (a listing of about 1.3 MB) and asks it,
over its socket, what a careless or hostile same-user client might: searches
with 1 MB and 15 MB queries, list_bars with a 15 MB argument it ignores, and
128 connections that each ask for the bar's listing and never read it while a
real call waits. Then large requests on a connection of their own while another
assistant's list_bars is timed beside them, and one process's 128 clients that
never read and reconnect the moment they are closed while real calls come from
another. Meanwhile a prober asks the app's main loop a D-Bus question
(org.gtk.Actions.List) every 50 ms and notes the slowest answer. Prints the
times, the slowest probe and the resident memory (VmRSS) before, just after
and a while after the requests.

    xvfb-run -a dbus-run-session -- python3 bench/heavy_requests.py build/app/vellquin
"""
import json
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import uuid


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def request(tool, arguments):
    return json.dumps({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                       "params": {"name": tool, "arguments": arguments}}) + "\n"


def read_reply(s):
    """The reply line, or what came before the connection closed."""
    reply = b""
    while not reply.endswith(b"\n"):
        chunk = s.recv(1 << 20)
        if not chunk:
            break
        reply += chunk
    return reply


def wait_for_socket(path, app, timeout=120):
    """Waits for the app's socket; fails the run when the app ends or the
    time is up first."""
    end = time.monotonic() + timeout
    while not os.path.exists(path):
        if app.poll() is not None:
            sys.exit(f"the app ended ({app.returncode}) before its socket appeared")
        if time.monotonic() > end:
            sys.exit(f"no socket at {path} after {timeout} s")
        time.sleep(0.05)


def tool_text(reply):
    """The text of a tools/call reply whose tool succeeded; fails the run on
    a refusal, an error or no reply: a figure of one would not be the
    answer it says."""
    try:
        result = json.loads(reply)["result"]
    except (ValueError, KeyError, TypeError):
        sys.exit(f"not a tool's answer: {reply[:200]!r}")
    if result.get("isError", True):
        sys.exit(f"the tool failed: {result['content'][0]['text'][:200]!r}")
    return result["content"][0]["text"]


def ask(path, line, timeout=600):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(timeout)
        s.connect(path)
        s.sendall(line.encode())
        return read_reply(s)


class Prober(threading.Thread):
    """Asks the main loop every 50 ms; keeps the slowest answer of a phase."""

    def __init__(self):
        super().__init__(daemon=True)
        self.slowest = 0.0
        self.running = True

    def run(self):
        while self.running:
            start = time.monotonic()
            subprocess.run(["gdbus", "call", "--session", "--timeout", "600", "--dest", "com.tessaloven.Vellquin",
                            "--object-path", "/com/tessaloven/Vellquin", "--method", "org.gtk.Actions.List"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.slowest = max(self.slowest, time.monotonic() - start)
            time.sleep(0.05)

    def take(self):
        slowest, self.slowest = self.slowest, 0.0
        return slowest


def fresh_home(home, bar_name, shortcuts, settings):
    """A fresh home in `home` with one bar of `shortcuts`, the introduction
    seen and `settings` beside; gives its runtime folder and the
    environment that points the app at it."""
    data = os.path.join(home, "data", "Vellquin")
    config = os.path.join(home, "config", "Vellquin")
    runtime = os.path.join(home, "run")
    os.makedirs(data)
    os.makedirs(config)
    os.makedirs(runtime, mode=0o700)
    bar = str(uuid.uuid4()).upper()
    with open(os.path.join(data, "bars.json"), "w") as out:
        json.dump({"activeID": bar, "bars": [{"file": "library.json", "id": bar, "name": bar_name}]}, out)
    with open(os.path.join(data, "library.json"), "w") as out:
        json.dump({"schemaVersion": 1, "shortcuts": shortcuts}, out)
    with open(os.path.join(config, "settings.json"), "w") as out:
        json.dump(dict({"welcomeShown": {"bool": True}, "loginItemOffered": {"bool": True}}, **settings), out)
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                       XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                       XDG_RUNTIME_DIR=runtime, GDK_BACKEND="x11", GSK_RENDERER="cairo", GTK_A11Y="none",
                       NO_AT_BRIDGE="1")
    return runtime, environment


def large_home(home, settings):
    """fresh_home with one bar, "Large", of 5,000 links."""
    shortcuts = [{"id": str(uuid.uuid4()).upper(), "name": f"Site {i}",
                  "isInMenuBar": False,
                  "target": {"kind": "url", "url": f"https://site{i}.example/page/{i}"}} for i in range(5000)]
    return fresh_home(home, "Large", shortcuts, settings)


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/app/vellquin")
    home = tempfile.mkdtemp(prefix="vellquin-heavy-")
    try:
        runtime, environment = large_home(home, {"assistantsEnabled": {"bool": True}})
        log = open(os.path.join(home, "app.log"), "w")
        app = subprocess.Popen([program], env=environment, stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        path = os.path.join(runtime, "vellquin", "vellquin.sock")
        wait_for_socket(path, app)
        listing = ask(path, request("list_shortcuts", {"bar": "Large"}))
        tool_text(listing)
        print(f"list_shortcuts answer: {len(listing) / 1e6:.2f} MB")
        time.sleep(5)
        prober = Prober()
        prober.start()
        time.sleep(1)
        print(f"idle: VmRSS {rss_mb(app.pid):.0f} MB, slowest probe {prober.take() * 1000:.0f} ms")

        def timed(name, line, refusal, times=1):
            """Times the call, which must be refused with the words meant."""
            for _ in range(times):
                start = time.monotonic()
                reply = ask(path, line)
                took = time.monotonic() - start
                text = json.loads(reply)["result"]["content"][0]["text"] if reply else "(no reply)"
                if not text.startswith(refusal):
                    sys.exit(f"{name}: not the answer meant: {text[:200]!r}")
                print(f"{name}: {took:.2f} s, slowest probe {prober.take() * 1000:.0f} ms, "
                      f"VmRSS {rss_mb(app.pid):.0f} MB; {text[:80]!r}")

        too_large = "The request is larger than {} takes"
        timed("search_shortcuts, 1 MB query", request("search_shortcuts", {"query": "q" * (1 << 20)}),
              too_large.format("search_shortcuts"), 3)
        timed("search_shortcuts, 15 MB query", request("search_shortcuts", {"query": "q" * (15 << 20)}),
              too_large.format("search_shortcuts"))
        timed("list_bars, 15 MB ignored argument", request("list_bars", {"ignored": "x" * (15 << 20)}),
              too_large.format("list_bars"))

        def shortcuts(count, prefix):
            return [{"name": f"{prefix} {i}", "target": {"kind": "url", "url": f"https://{prefix.lower()}{i}.example/"}}
                    for i in range(count)]

        def while_sent(name, line, seconds=10):
            """Sends one large line on a connection of its own and, meanwhile,
            times another assistant's list_bars every 0.3 s."""
            big = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            big.connect(path)
            sender = threading.Thread(target=big.sendall, args=(line.encode(),))
            prober.take()
            sender.start()
            waits = []
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                start = time.monotonic()
                tool_text(ask(path, request("list_bars", {}), 120))
                waits.append(time.monotonic() - start)
                time.sleep(0.3)
            sender.join()
            big.settimeout(0.5)
            try:
                reply = big.recv(1 << 16)
            except OSError:
                reply = b""
            big.close()
            text = reply.split(b'"text":"')[1][:70].decode(errors="replace") if b'"text":"' in reply else "(waiting)"
            waits.sort()
            print(f"{name}: another assistant's list_bars p50 {waits[len(waits) // 2]:.2f} s, "
                  f"slowest {waits[-1]:.2f} s; slowest probe {prober.take() * 1000:.0f} ms, "
                  f"VmRSS {rss_mb(app.pid):.0f} MB; {text!r}")

        # One process's 128 clients that ask for the listing, never read and
        # reconnect the moment they are closed; real calls from this one.
        def reconnecting(path, line, seconds):
            def client():
                end = time.monotonic() + seconds
                while time.monotonic() < end:
                    try:
                        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                            s.connect(path)
                            s.sendall(line)
                            # Unread until the app closes it (its reply's
                            # deadline, or a busy line).
                            closing = select.poll()
                            closing.register(s, select.POLLRDHUP | select.POLLHUP)
                            while time.monotonic() < end and not closing.poll(200):
                                pass
                    except OSError:
                        time.sleep(0.01)
            threads = [threading.Thread(target=client) for _ in range(128)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            os._exit(0)

        hostile = os.fork()
        if hostile == 0:
            reconnecting(path, request("list_shortcuts", {"bar": "Large"}).encode(), 63)
        time.sleep(3)
        answered = 0
        peak = 0.0
        times = []
        missed = []
        for _ in range(20):
            start = time.monotonic()
            try:
                reply = ask(path, request("list_bars", {}), 5)
            except OSError as error:
                reply = type(error).__name__.encode()
            took = time.monotonic() - start
            if b'"result"' in reply:
                answered += 1
                times.append(took)
            else:
                missed.append(reply[:40].decode(errors="replace") or "closed")
            peak = max(peak, rss_mb(app.pid))
            time.sleep(max(0.0, 3 - took))
        os.waitpid(hostile, 0)
        times.sort()
        print(f"128 reconnecting clients of one process for 60 s: a real list_bars every 3 s answered {answered} of 20"
              + (f" (p50 {times[len(times) // 2]:.2f} s, slowest {times[-1]:.2f} s)" if times else "")
              + f", peak VmRSS {peak:.0f} MB, slowest probe {prober.take() * 1000:.0f} ms"
              + (f"; missed: {sorted(set(missed))}" if missed else ""))

        while_sent("list_bars, 15 MB ignored argument, beside",
                   request("list_bars", {"ignored": "x" * (15 << 20)}))
        while_sent("search_shortcuts, 15 MB query, beside", request("search_shortcuts", {"query": "q" * (15 << 20)}))
        first = json.loads(ask(path, request("list_shortcuts", {"bar": "Large"})))["result"]["content"][0]["text"]
        first_id = json.loads(first)["shortcuts"][0]["id"]
        while_sent("rename_shortcut, 5 MB name", request("rename_shortcut", {"id": first_id, "name": "n" * (5 << 20)}))
        while_sent("set_icon, 5 MB value", request("set_icon", {"id": first_id,
                                                                 "icon": {"kind": "emoji", "value": "i" * (5 << 20)}}))
        while_sent("add_shortcuts, 1 addition (the review's first showing)",
                   request("add_shortcuts", {"bar": "Large", "shortcuts": shortcuts(1, "First")}), 5)
        while_sent("add_shortcuts, 20,000 additions",
                   request("add_shortcuts", {"bar": "Large", "shortcuts": shortcuts(20000, "Added")}), 15)
        while_sent("propose, 60,000 additions",
                   request("propose", {"bars": [{"destination": {"kind": "active"},
                                                 "shortcuts": shortcuts(60000, "Proposed")}]}), 20)

        # 128 readers that never read, then a real call.
        readers = []
        line = request("list_shortcuts", {"bar": "Large"}).encode()
        for _ in range(128):
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.connect(path)
            try:
                s.sendall(line)
            except OSError:
                # Over this process's share: turned away.
                pass
            readers.append(s)
        time.sleep(1)
        start = time.monotonic()
        answered = None
        while time.monotonic() - start < 120:
            try:
                reply = ask(path, request("list_bars", {}))
            except OSError:
                # Turned away before the request was sent: busy.
                reply = b""
            if b'"result"' in reply:
                answered = time.monotonic() - start
                break
            time.sleep(0.1)
        print(f"128 readers of this process that never read: a real call of the same process answered after "
              f"{answered if answered is None else round(answered, 1)} s, slowest probe {prober.take() * 1000:.0f} ms, "
              f"VmRSS {rss_mb(app.pid):.0f} MB")
        for s in readers:
            s.close()
        for wait in (3, 15):
            time.sleep(wait if wait == 3 else wait - 3)
            print(f"{wait} s after: VmRSS {rss_mb(app.pid):.0f} MB")
        prober.running = False
        app.terminate()
        app.wait(timeout=20)
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
