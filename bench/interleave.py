#!/usr/bin/env python3
"""Compares builds of the micro-benchmarks in interleaved rounds.

    bench/interleave.py [--rounds N] [--filter REGEX] [--min-time S] NAME=BINARY NAME=BINARY...

Each round runs every binary once, in turn, so that a slow spell of a shared machine falls on all
of them alike; the table gives each benchmark's median speed (MB/s of CPU time) per build, and
for BM_LexerLanguage/X the median ratio to BM_LexerLanguageAsCpp/X of the same run: the cost of a
language's rules against the C++ rules on the same bytes.
"""

import argparse
import json
import statistics
import subprocess
import sys


def run(binary, pattern, min_time):
    out = subprocess.run(
        [binary, f"--benchmark_filter={pattern}", f"--benchmark_min_time={min_time}",
         "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    speeds = {}
    for b in json.loads(out)["benchmarks"]:
        seconds = b["cpu_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        speeds[b["name"]] = b["bytes_per_second"] / 1e6 if "bytes_per_second" in b else 1 / seconds
    return speeds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--filter", default="BM_Lexer$|BM_LexerLanguage")
    parser.add_argument("--min-time", default="0.3")
    parser.add_argument("builds", nargs="+", help="NAME=BINARY")
    args = parser.parse_args()
    builds = [b.split("=", 1) for b in args.builds]
    speeds = {name: {} for name, _ in builds}
    ratios = {name: {} for name, _ in builds}
    for r in range(args.rounds):
        for name, binary in builds:
            got = run(binary, args.filter, args.min_time)
            for bench, speed in got.items():
                speeds[name].setdefault(bench, []).append(speed)
                reference = bench.replace("BM_LexerLanguage/", "BM_LexerLanguageAsCpp/")
                if reference != bench and reference in got:
                    ratios[name].setdefault(bench, []).append(speed / got[reference])
        print(f"round {r + 1} of {args.rounds}", file=sys.stderr)
    benches = sorted({b for s in speeds.values() for b in s})
    names = [name for name, _ in builds]
    print("| benchmark | " + " | ".join(f"{n} MB/s" for n in names) + " | " +
          " | ".join(f"{n} vs C++ rules" for n in names) + " |")
    print("|---" * (1 + 2 * len(names)) + "|")
    for bench in benches:
        cells = [f"{statistics.median(speeds[n][bench]):.0f}" if bench in speeds[n] else "-"
                 for n in names]
        cells += [f"{statistics.median(ratios[n][bench]):.2f}x" if bench in ratios[n] else ""
                  for n in names]
        print(f"| {bench} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
