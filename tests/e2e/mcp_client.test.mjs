// vellquin-mcp driven by the official MCP TypeScript SDK over its stdio
// transport, with the SDK's default environment (plus the runtime folder
// where a stand-in app listens): the handshake, the tool list, one
// forwarded call and an unknown tool's error.
//   node mcp_client.test.mjs /path/to/vellquin-mcp
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import assert from "node:assert/strict";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";

const program = process.argv[2];
if (!program) {
  console.error("usage: node mcp_client.test.mjs /path/to/vellquin-mcp");
  process.exit(2);
}

const runtime = fs.mkdtempSync(path.join(os.tmpdir(), "vellquin-e2e-"));
fs.chmodSync(runtime, 0o700);
fs.mkdirSync(path.join(runtime, "vellquin"), { mode: 0o700 });
const socketPath = path.join(runtime, "vellquin", "vellquin.sock");

// The stand-in app: one request line per connection, one reply line back.
const received = [];
const app = net.createServer((connection) => {
  let buffer = "";
  connection.on("data", (chunk) => {
    buffer += chunk.toString("utf8");
    const end = buffer.indexOf("\n");
    if (end < 0) return;
    const request = JSON.parse(buffer.slice(0, end));
    received.push(request);
    const reply = {
      jsonrpc: "2.0",
      id: request.id,
      result: { content: [{ type: "text", text: `answered ${request.params.name}` }], isError: false },
    };
    connection.end(JSON.stringify(reply) + "\n");
  });
});
await new Promise((resolve) => app.listen(socketPath, resolve));

const transport = new StdioClientTransport({
  command: program,
  env: { XDG_RUNTIME_DIR: runtime },
  stderr: "inherit",
});
const client = new Client({ name: "vellquin-e2e", version: "1.0.0" });

try {
  await client.connect(transport);
  assert.equal(client.getServerVersion().name, "Vellquin");
  assert.match(client.getInstructions(), /^Vellquin puts the things a person opens every day in the panel:/);
  assert.deepEqual(client.getServerCapabilities().tools, {});

  const { tools } = await client.listTools();
  const names = tools.map((tool) => tool.name);
  assert.deepEqual(names.slice(-2), ["list_apple_shortcuts", "create_apple_shortcut"]);
  assert.deepEqual(tools.at(-1).inputSchema.required, ["name"]);

  const forwarded = await client.callTool({ name: "list_bars", arguments: { bar: "Work/Home" } });
  assert.deepEqual(forwarded.content, [{ type: "text", text: "answered list_bars" }]);
  assert.equal(forwarded.isError, false);
  assert.equal(received.length, 1);
  assert.deepEqual(received[0].params, { name: "list_bars", arguments: { bar: "Work/Home" } });

  const own = await client.callTool({ name: "list_apple_shortcuts", arguments: {} });
  assert.equal(own.isError, false);
  assert.equal(JSON.parse(own.content[0].text).total, 0);
  assert.equal(received.length, 1, "the server's own tool reached the app");

  // A name no tool has is the protocol's error, not a tool's failure.
  await assert.rejects(client.callTool({ name: "no_such_tool", arguments: {} }), (error) => error.code === -32602);
  assert.equal(received.length, 1, "an unknown tool reached the app");

  await client.ping();
  console.log(`e2e: ${names.length} tools listed, forwarded call answered`);
} finally {
  await client.close();
  app.close();
  fs.rmSync(runtime, { recursive: true, force: true });
}
