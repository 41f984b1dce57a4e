#!/usr/bin/env python3
"""The servers' benchmark: fmat --lsp and fmat --mcp on a large tree.

Measures, for a workspace (default: the kernel sources of bench/run.sh's cache folder):
  - the time of the language server's initialize (reading the workspace), its CPU time, and the
    server's peak memory (VmHWM) after it;
  - the latency of a didChange on a file of 5,000 lines: from the notification sent to the
    diagnostics published for that file;
  - the latency of the MCP tool check_snippet on a 12-line snippet taken from the tree.

    bench/server_bench.py [--fmat PATH] [--runs N] [--languages SET] [WORKSPACE]

Prints one line per figure; medians of N runs (default 3).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time
import urllib.parse


def file_uri(path):
    return "file://" + urllib.parse.quote(path)


class Client:
    def __init__(self, args, framed):
        self.framed = framed
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.next_id = 1

    def send(self, message):
        body = json.dumps(message).encode()
        if self.framed:
            self.proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        else:
            self.proc.stdin.write(body + b"\n")
        self.proc.stdin.flush()

    def receive(self):
        if not self.framed:
            return json.loads(self.proc.stdout.readline())
        length = None
        while True:
            line = self.proc.stdout.readline()
            if line in (b"\r\n", b""):
                break
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":")[1])
        return json.loads(self.proc.stdout.read(length))

    def request(self, method, params):
        message_id = self.next_id
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": message_id, "method": method, "params": params})
        while True:
            message = self.receive()
            if message.get("id") == message_id and "method" not in message:
                return message

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def wait_diagnostics(self, uri):
        while True:
            message = self.receive()
            if (message.get("method") == "textDocument/publishDiagnostics"
                    and message["params"]["uri"] == uri):
                return message["params"]["diagnostics"]

    def peak_memory_kib(self):
        with open("/proc/%d/status" % self.proc.pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def cpu_seconds(self):
        """User and system time of the server so far: on a shared machine a steadier figure
        than the wall clock."""
        with open("/proc/%d/stat" % self.proc.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def source_files(root, suffixes=(".c", ".cpp")):
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            if name.endswith(suffixes):
                yield os.path.join(folder, name)


def five_thousand_lines(root):
    """A C file of the tree cut or padded (with its own lines) to 5,000 lines."""
    best = max((p for _, p in zip(range(20000), source_files(root))),
               key=lambda p: min(os.path.getsize(p), 200000))
    with open(best, encoding="latin-1") as f:
        lines = f.read().splitlines()
    while len(lines) < 5000:
        lines += lines
    return best, "\n".join(lines[:5000]) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fmat", default="build/dev/console/fmat")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--languages", default="design")
    parser.add_argument("workspace", nargs="?", default=os.path.expanduser(
        "~/.cache/fragmatch-bench/linux-source-6.1"))
    options = parser.parse_args()
    root = os.path.abspath(options.workspace)
    if not os.path.isdir(root):
        sys.exit("no workspace at %s (bench/run.sh extracts the kernel there)" % root)
    fmat = os.path.abspath(options.fmat)
    common = ["--languages=" + options.languages]

    lsp = Client([fmat, "--lsp"] + common, framed=True)
    start = time.monotonic()
    lsp.request("initialize", {"processId": None, "rootUri": file_uri(root), "capabilities": {}})
    print("lsp initialize (reading the workspace): %.2f s (%.2f CPU s), peak memory %.0f MiB"
          % (time.monotonic() - start, lsp.cpu_seconds(), lsp.peak_memory_kib() / 1024))
    lsp.notify("initialized", {})
    path, text = five_thousand_lines(root)
    uri = file_uri(path)
    lsp.notify("textDocument/didOpen", {"textDocument": {
        "uri": uri, "languageId": "c", "version": 1, "text": text}})
    lsp.wait_diagnostics(uri)
    latencies = []
    for run in range(options.runs):
        edited = text.replace("\n", "\n/* edit %d */\n" % run, 1)
        start = time.monotonic()
        lsp.notify("textDocument/didChange", {
            "textDocument": {"uri": uri, "version": run + 2},
            "contentChanges": [{"text": edited}]})
        lsp.wait_diagnostics(uri)
        latencies.append(time.monotonic() - start)
    print("lsp didChange on %s (5,000 lines): median %.1f ms of %d"
          % (os.path.relpath(path, root), 1000 * statistics.median(latencies), len(latencies)))
    lsp.request("shutdown", None)
    lsp.notify("exit", None)
    lsp.close()

    mcp = Client([fmat, "--mcp"] + common + [root], framed=False)
    mcp.request("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                               "clientInfo": {"name": "bench", "version": "1"}})
    mcp.notify("notifications/initialized", {})
    snippet = "\n".join(text.splitlines()[200:212]) + "\n"
    latencies = []
    found = 0
    for _ in range(options.runs):
        start = time.monotonic()
        answer = mcp.request("tools/call", {"name": "check_snippet",
                                            "arguments": {"text": snippet, "language": "c++"}})
        latencies.append(time.monotonic() - start)
        found = len(answer["result"]["structuredContent"]["matches"])
    print("mcp check_snippet (12 lines, %d matches): median %.1f ms of %d"
          % (found, 1000 * statistics.median(latencies), len(latencies)))
    mcp.close()


if __name__ == "__main__":
    main()
