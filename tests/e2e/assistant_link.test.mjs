// The assistant link end to end: the official MCP TypeScript SDK starts
// vellquin-mcp, which forwards to the running app (the test build of
// vellquin, with its driver on standard input and output) over the socket,
// on a temporary home with a fixture library on disk. Run under
// xvfb-run -a dbus-run-session.
//   node assistant_link.test.mjs /path/to/vellquin-mcp /path/to/vellquin_test_app
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { DEFAULT_REQUEST_TIMEOUT_MSEC } from "@modelcontextprotocol/sdk/shared/protocol.js";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";

const [program, testApp] = process.argv.slice(2);
if (!program || !testApp) {
  console.error("usage: node assistant_link.test.mjs /path/to/vellquin-mcp /path/to/vellquin_test_app");
  process.exit(2);
}

const HOME_BAR = "00000000-0000-4000-8000-000000000001";
const WORK_BAR = "00000000-0000-4000-8000-000000000002";
const NEWS = "00000000-0000-4000-8000-000000000010";
const TOOLS = "00000000-0000-4000-8000-000000000011";
const CALC = "00000000-0000-4000-8000-000000000012";
const MAIL = "00000000-0000-4000-8000-000000000020";
const CLIENTS = "00000000-0000-4000-8000-000000000030";
const WRITES_OFF =
  "The person has turned off changes from assistants in Vellquin's Settings. Reading still works; " +
  "ask them to turn it on under Settings \u203A Advanced if they want this change.";
const DECISION_TIMEOUT_MS = 1500;

const root = fs.mkdtempSync(path.join(os.tmpdir(), "vellquin-link-"));
const home = path.join(root, "home");
const runtime = path.join(root, "runtime");
const support = path.join(home, "data", "Vellquin");
const socketPath = path.join(runtime, "vellquin", "vellquin.sock");
fs.mkdirSync(runtime, { mode: 0o700 });
fs.mkdirSync(support, { recursive: true, mode: 0o700 });
fs.mkdirSync(path.join(home, "config", "Vellquin"), { recursive: true, mode: 0o700 });

const writeJSON = (file, value) => fs.writeFileSync(file, JSON.stringify(value, null, 2));
writeJSON(path.join(home, "config", "Vellquin", "settings.json"), {
  assistantsEnabled: { bool: true },
  loginItemOffered: { bool: true },
  welcomeShown: { bool: true },
});
writeJSON(path.join(support, "bars.json"), {
  activeID: HOME_BAR,
  bars: [
    { id: HOME_BAR, name: "Home", file: "library.json" },
    { id: WORK_BAR, name: "Work", file: "library-0000aaaa.json" },
  ],
});
writeJSON(path.join(support, "library.json"), {
  schemaVersion: 1,
  shortcuts: [
    { id: NEWS, name: "News", target: { kind: "url", url: "https://news.example/" } },
    {
      id: TOOLS,
      name: "Tools",
      target: { kind: "group", members: [{ id: CALC, name: "Calc", target: { kind: "app", bundleID: "org.gnome.Calculator" } }] },
    },
  ],
});
writeJSON(path.join(support, "library-0000aaaa.json"), {
  schemaVersion: 1,
  shortcuts: [{ id: MAIL, name: "Mail", target: { kind: "url", url: "https://mail.example/", sessionID: CLIENTS } }],
});
writeJSON(path.join(support, "sessions.json"), { sessions: [{ id: CLIENTS, name: "Clients", colour: 1 }] });

const readJSON = (file) => JSON.parse(fs.readFileSync(path.join(support, file), "utf8"));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(what, condition, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      if (condition()) return;
    } catch {
      // Not there yet (a file being written, say).
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

// The app under test, with its driver.
const environment = {
  PATH: process.env.PATH,
  HOME: home,
  XDG_CONFIG_HOME: path.join(home, "config"),
  XDG_DATA_HOME: path.join(home, "data"),
  XDG_CACHE_HOME: path.join(home, "cache"),
  XDG_RUNTIME_DIR: runtime,
  GDK_BACKEND: "x11",
  GSK_RENDERER: "cairo",
  GTK_A11Y: "none",
  GSETTINGS_BACKEND: "memory",
  NO_AT_BRIDGE: "1",
  VELLQUIN_TEST_DECISION_TIMEOUT_MS: String(DECISION_TIMEOUT_MS),
};
for (const name of ["DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"]) {
  if (process.env[name]) environment[name] = process.env[name];
}
const app = spawn(testApp, [], { env: environment, stdio: ["pipe", "pipe", "inherit"] });
const said = [];
readline.createInterface({ input: app.stdout }).on("line", (line) => said.push(line));
const tell = (line) => app.stdin.write(line + "\n");
async function heard(prefix) {
  let found;
  await until(`"${prefix}" from the app`, () => (found = said.find((line) => line.startsWith(prefix))) !== undefined);
  said.splice(said.indexOf(found), 1);
  return found;
}
async function presented() {
  return Number((await heard("presented ")).split(" ")[1]);
}

function mcpClient() {
  const transport = new StdioClientTransport({
    command: program,
    env: { XDG_RUNTIME_DIR: runtime },
    stderr: "inherit",
  });
  return { client: new Client({ name: "vellquin-link-e2e", version: "1.0.0" }), transport };
}
const answer = (result) => JSON.parse(result.content[0].text);

const a = mcpClient();
const b = mcpClient();
try {
  // The shipped program answers an undecided write before the SDK's client,
  // on its default options, gives up on the request.
  const standard = Number((await heard("standard decision timeout ")).split(" ")[3]);
  assert.ok(standard > 0 && standard < DEFAULT_REQUEST_TIMEOUT_MSEC - 5000, `decision timeout ${standard} ms`);
  await heard("driver ready");
  await until("the socket", () => fs.statSync(socketPath).isSocket());
  assert.equal(fs.statSync(socketPath).mode & 0o777, 0o600);
  assert.equal(fs.statSync(path.dirname(socketPath)).mode & 0o777, 0o700);
  await a.client.connect(a.transport);
  await b.client.connect(b.transport);

  // Every read tool answers from the library on disk.
  const reads = [
    ["list_bars", {}, (r) => assert.deepEqual(r.bars.map((bar) => bar.name), ["Home", "Work"])],
    ["list_shortcuts", { bar: "Work" }, (r) => assert.equal(JSON.stringify(r).includes("Mail"), true)],
    ["get_shortcut", { id: NEWS }, (r) => assert.equal(JSON.stringify(r).includes("https:\\/\\/news.example\\/") || JSON.stringify(r).includes("news.example"), true)],
    ["list_groups", {}, (r) => assert.equal(JSON.stringify(r).includes("Tools"), true)],
    ["search_shortcuts", { query: "calc" }, (r) => assert.equal(JSON.stringify(r).includes(CALC), true)],
    ["list_sessions", {}, (r) => assert.equal(JSON.stringify(r).includes("Clients"), true)],
    ["get_settings", {}, (r) => assert.equal(typeof r, "object")],
    ["search_icons", { query: "star" }, (r) => assert.equal(typeof r, "object")],
    ["list_deep_links", {}, (r) => assert.equal(typeof r, "object")],
    ["find_apps", {}, (r) => assert.equal(typeof r, "object")],
  ];
  for (const [name, args, check] of reads) {
    const result = await a.client.callTool({ name, arguments: args });
    assert.equal(result.isError, false, `${name}: ${result.content[0].text}`);
    check(answer(result));
  }

  // An action tool switches the showing bar, and the index says so.
  const switched = await a.client.callTool({ name: "switch_bar", arguments: { bar: "Work" } });
  assert.deepEqual(answer(switched), { done: true, message: "The panel is showing \u201CWork\u201D." });
  await until("bars.json to show Work", () => readJSON("bars.json").activeID === WORK_BAR);
  await a.client.callTool({ name: "switch_bar", arguments: { bar: "Home" } });
  await until("bars.json to show Home", () => readJSON("bars.json").activeID === HOME_BAR);

  // With changes off, writes and actions are refused; reading goes on.
  tell("writes off");
  await heard("writes off");
  const refused = await a.client.callTool({ name: "rename_bar", arguments: { bar: "Work", name: "Office" } });
  assert.equal(refused.isError, true);
  assert.equal(refused.content[0].text, WRITES_OFF);
  assert.equal((await a.client.callTool({ name: "list_bars", arguments: {} })).isError, false);
  tell("writes on");
  await heard("writes on");

  // Applied: the library changes on disk and the call hears "applied".
  const applying = a.client.callTool({ name: "rename_bar", arguments: { bar: "Work", name: "Office" } });
  const first = await presented();
  tell(`apply ${first}`);
  assert.equal(await heard(`apply ${first}`), `apply ${first} done`);
  assert.equal(answer(await applying).status, "applied");
  await until("the renamed bar", () => readJSON("bars.json").bars[1].name === "Office");

  // Declined: nothing changes; a later decision about it is refused.
  const declining = a.client.callTool({ name: "rename_bar", arguments: { bar: "Office", name: "Garden" } });
  const second = await presented();
  tell(`decline ${second}`);
  await heard(`decline ${second} done`);
  assert.equal(answer(await declining).status, "declined");
  tell(`apply ${second}`);
  await heard(`apply ${second} refused`);
  assert.equal(readJSON("bars.json").bars[1].name, "Office");

  // Replaced: a second assistant's proposal takes the screen; a decision
  // about the one shown before is refused.
  const replacedCall = a.client.callTool({ name: "add_bar", arguments: { name: "Projects" } });
  const third = await presented();
  const replacing = b.client.callTool({ name: "rename_bar", arguments: { bar: "Home", name: "Start" } });
  const fourth = await presented();
  assert.equal(answer(await replacedCall).status, "replaced");
  tell(`apply ${third}`);
  await heard(`apply ${third} refused`);
  tell(`decline ${fourth}`);
  await heard(`decline ${fourth} done`);
  assert.equal(answer(await replacing).status, "declined");
  assert.deepEqual(readJSON("bars.json").bars.map((bar) => bar.name), ["Home", "Office"]);

  // Nobody decides: the call hears "waiting" after the (shortened) wait;
  // the proposal stays, and a late Apply still makes the change.
  const started = Date.now();
  const waitingCall = a.client.callTool({ name: "rename_bar", arguments: { bar: "Home", name: "Start" } });
  const fifth = await presented();
  const waited = answer(await waitingCall);
  assert.equal(waited.status, "waiting");
  assert.ok(Date.now() - started >= DECISION_TIMEOUT_MS - 50);
  tell(`apply ${fifth}`);
  await heard(`apply ${fifth} done`);
  await until("the late rename", () => readJSON("bars.json").bars[0].name === "Start");

  // A call that gives a progress token hears progress while the person
  // decides, and the answer when they do. The shipped wait, for the first
  // progress to come within it.
  tell(`timeout ${standard}`);
  await heard(`timeout ${standard}`);
  const progress = [];
  let firstProgress;
  const heardProgress = new Promise((resolve) => (firstProgress = resolve));
  const progressing = a.client.callTool({ name: "rename_bar", arguments: { bar: "Start", name: "Begin" } }, undefined, {
    onprogress: (notification) => {
      progress.push(notification);
      firstProgress();
    },
  });
  const progressed = await presented();
  await heardProgress;
  tell(`decline ${progressed}`);
  await heard(`decline ${progressed} done`);
  assert.equal(answer(await progressing).status, "declined");
  assert.equal(progress[0].progress, 1);
  assert.equal(progress[0].message, "Waiting for the person to review the change in Vellquin.");
  tell(`timeout ${DECISION_TIMEOUT_MS}`);
  await heard(`timeout ${DECISION_TIMEOUT_MS}`);

  // The review screen's own Apply button applies what the screen shows.
  const adding = a.client.callTool({
    name: "add_shortcuts",
    arguments: {
      shortcuts: [
        { name: "Docs", target: { kind: "url", url: "https://docs.example/" } },
        { name: "Wiki", target: { kind: "url", url: "https://wiki.example/" } },
      ],
    },
  });
  await presented();
  tell("click apply");
  await heard("click apply done");
  assert.equal(answer(await adding).status, "applied");
  await until("the added shortcuts", () =>
    ["Docs", "Wiki"].every((name) => readJSON("library.json").shortcuts.some((s) => s.name === name)),
  );

  // An entry unchecked on the screen is left out, and the answer names it.
  const partly = a.client.callTool({
    name: "add_shortcuts",
    arguments: {
      shortcuts: [
        { name: "Blog", target: { kind: "url", url: "https://blog.example/" } },
        { name: "Shop", target: { kind: "url", url: "https://shop.example/" } },
      ],
    },
  });
  await presented();
  tell("uncheck 1");
  await heard("uncheck 1 done");
  tell("click apply");
  await heard("click apply done");
  const partAnswer = answer(await partly);
  assert.equal(partAnswer.status, "applied");
  assert.deepEqual(partAnswer.leftOut, ["Shop"]);
  await until("the one kept", () => readJSON("library.json").shortcuts.some((s) => s.name === "Blog"));
  assert.equal(readJSON("library.json").shortcuts.some((s) => s.name === "Shop"), false);

  // While a proposal waits for the person, a ping and a read are answered;
  // the proposal's answer comes with the decision.
  const order = [];
  const undecided = a.client
    .callTool({ name: "rename_bar", arguments: { bar: "Office", name: "Studio" } })
    .then((result) => {
      order.push("proposal");
      return result;
    });
  const sixth = await presented();
  await a.client.ping();
  order.push("ping");
  assert.equal((await a.client.callTool({ name: "list_bars", arguments: {} })).isError, false);
  order.push("read");
  tell(`decline ${sixth}`);
  await heard(`decline ${sixth} done`);
  assert.equal(answer(await undecided).status, "declined");
  assert.deepEqual(order, ["ping", "read", "proposal"]);

  // A cancelled call is let go; the proposal stays for the person, whose
  // Apply still makes the change.
  const controller = new AbortController();
  const cancelled = a.client.callTool(
    { name: "rename_bar", arguments: { bar: "Office", name: "Studio" } },
    undefined,
    { signal: controller.signal },
  );
  const seventh = await presented();
  controller.abort("changed my mind");
  await assert.rejects(cancelled);
  tell(`apply ${seventh}`);
  assert.equal(await heard(`apply ${seventh}`), `apply ${seventh} done`);
  await until("the rename after the cancel", () => readJSON("bars.json").bars[1].name === "Studio");

  // The end of the server's input ends it while a proposal waits, before
  // the call is answered; the proposal stays for the person.
  const raw = spawn(program, [], { env: { XDG_RUNTIME_DIR: runtime }, stdio: ["pipe", "pipe", "inherit"] });
  const rawLines = [];
  readline.createInterface({ input: raw.stdout }).on("line", (line) => rawLines.push(JSON.parse(line)));
  const rawExit = new Promise((resolve) => raw.on("close", (code, signal) => resolve({ code, signal })));
  raw.stdin.write(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "initialize", params: { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "raw", version: "1" } } }) + "\n");
  await until("the raw handshake", () => rawLines.length === 1);
  raw.stdin.write(JSON.stringify({ jsonrpc: "2.0", id: 2, method: "tools/call", params: { name: "rename_bar", arguments: { bar: "Studio", name: "Garden" } } }) + "\n");
  const eighth = await presented();
  raw.stdin.end();
  assert.deepEqual(await rawExit, { code: 0, signal: null });
  assert.deepEqual(rawLines.map((line) => line.id), [1]);
  tell(`apply ${eighth}`);
  assert.equal(await heard(`apply ${eighth}`), `apply ${eighth} done`);
  await until("the rename after the close", () => readJSON("bars.json").bars[1].name === "Garden");

  // At quit the socket goes.
  await a.client.close();
  await b.client.close();
  app.kill("SIGTERM");
  await new Promise((resolve) => app.on("exit", resolve));
  assert.equal(fs.existsSync(socketPath), false);
  console.log(
    "e2e: reads, an action, writes off, applied, declined, replaced, waiting, the screen's Apply, " +
      "answers while a proposal waits, a cancel and a close all answered",
  );
} finally {
  await a.client.close().catch(() => {});
  await b.client.close().catch(() => {});
  if (app.exitCode === null) app.kill("SIGKILL");
  fs.rmSync(root, { recursive: true, force: true });
}
