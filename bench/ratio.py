#!/usr/bin/env python3
"""Ours / peer of a side-by-side benchmark, over several processes.

    bench/ratio.py BINARY FILTER OURS=PEER [OURS=PEER ...]

Runs BINARY (a Google Benchmark program of bench/) three times with the filter, its runs interleaved at
random, and prints for each pair the ratio of our median time to the peer's median time in each process,
then the min / median / max of those ratios. Processor time for the Google Benchmark timings; the
physics benchmark reports its own time per step (the thread's processor time) as manual time.
PROCESSES and REPETITIONS in the environment change the defaults (3 and 9).
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile


def run(binary, pattern, repetitions):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as f:
        out = f.name
    args = [binary, "--benchmark_filter=" + pattern, "--benchmark_out=" + out, "--benchmark_out_format=json",
            "--benchmark_enable_random_interleaving=true", "--benchmark_repetitions=" + repetitions]
    subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(out) as f:
        data = json.load(f)
    os.unlink(out)
    times = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        # "bikes8/ours/iterations:1/repeats:7/manual_time" is "bikes8/ours".
        name = "/".join(b["run_name"].split("/")[:2]) if "manual_time" in b["run_name"] else b["run_name"]
        times.setdefault(name, []).append(b["real_time"] if "manual_time" in b["run_name"] else b["cpu_time"])
    return times


def main():
    binary, pattern, pairs = sys.argv[1], sys.argv[2], sys.argv[3:]
    processes = int(os.environ.get("PROCESSES", "3"))
    repetitions = os.environ.get("REPETITIONS", "9")
    ratios = {p: [] for p in pairs}
    for _ in range(processes):
        times = run(binary, pattern, repetitions)
        for p in pairs:
            ours, peer = p.split("=")
            ratios[p].append(statistics.median(times[ours]) / statistics.median(times[peer]))
    for p, rs in ratios.items():
        rs.sort()
        print(f"{p}: min {rs[0]:.3f} median {statistics.median(rs):.3f} max {rs[-1]:.3f}"
              f" ({' '.join(f'{r:.3f}' for r in rs)})")


if __name__ == "__main__":
    main()
