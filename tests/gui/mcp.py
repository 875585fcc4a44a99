"""vellquin-mcp started as an assistant starts it, spoken to in MCP's
newline-delimited JSON-RPC on its standard input and output."""

import json
import queue
import subprocess
import threading

from session import DEFAULT_TIMEOUT, Failure


class Assistant:
    def __init__(self, program, env):
        self.process = subprocess.Popen([program], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.answers = {}
        self.arrived = queue.Queue()
        self.next_id = 0
        threading.Thread(target=self._read, daemon=True).start()
        self.request("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                    "clientInfo": {"name": "vellquin-gui-suite", "version": "1"}})
        self.answer(self.next_id)
        self._send({"jsonrpc": "2.0", "method": "notifications/initialized"})

    def _read(self):
        for line in self.process.stdout:
            try:
                message = json.loads(line)
            except ValueError:
                continue
            if "id" in message:
                self.arrived.put(message)

    def _send(self, message):
        self.process.stdin.write(json.dumps(message) + "\n")
        self.process.stdin.flush()

    def request(self, method, params):
        self.next_id += 1
        self._send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        return self.next_id

    def call_tool(self, name, arguments):
        """Sends the call and returns its id; answer(id) waits for it (a
        change waits for the person's review)."""
        return self.request("tools/call", {"name": name, "arguments": arguments})

    def answer(self, request_id, timeout=DEFAULT_TIMEOUT):
        while request_id not in self.answers:
            try:
                message = self.arrived.get(timeout=timeout)
            except queue.Empty:
                raise Failure("no answer from vellquin-mcp to request %d" % request_id) from None
            self.answers[message["id"]] = message
        message = self.answers.pop(request_id)
        if "error" in message:
            raise Failure("vellquin-mcp: %s" % message["error"])
        return message["result"]

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
