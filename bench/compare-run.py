#!/usr/bin/env python3
"""Times a whole dual-volume analysis beside rsync on warm tree pairs (see compare.sh)."""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time


def run(command, output="keep"):
    """Wall seconds, peak resident KiB and standard output of one command
    (output "keep"), its number of lines ("count") or nothing ("drop", to
    /dev/null). A long output is never held by this driver: a child started
    by vfork inherits its parent's peak resident set, so find's million lines
    held here would show up as the next command's peak."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL if output == "drop" else subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
    if output == "keep":
        out = child.stdout.read()
    elif output == "count":
        out = sum(chunk.count(b"\n") for chunk in iter(lambda: child.stdout.read(1 << 16), b""))
    else:
        out = None
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    return wall, usage.ru_maxrss, out


def measure(command, rounds, output="keep"):
    runs = [run(command, output) for _ in range(rounds)]
    walls = sorted(r[0] for r in runs)
    median = statistics.median(walls)
    # The output of the run closest to the median.
    pick = min(runs, key=lambda r: abs(r[0] - median))
    return {"wall": median, "spread": walls[-1] - walls[0], "peak_kib": max(r[1] for r in runs), "out": pick[2]}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", required=True)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--scans", choices=["auto", "parallel", "sequential"], default="auto")
    ap.add_argument("pairs", nargs="+", help="folders holding A and B")
    args = ap.parse_args()
    flag = [] if args.scans == "auto" else [f"--{args.scans}"]

    rows = []
    for pair in args.pairs:
        a, b = os.path.join(pair, "A"), os.path.join(pair, "B")
        for _ in range(2):  # warm the dentry and inode caches
            run(["find", a, b, "-printf", "%s %T@\n"], "drop")
        analysis = measure([args.bench, a, b] + flag, args.rounds)
        rsync = measure(["rsync", "-n", "-a", "--delete", "-i", a + "/", b + "/"], args.rounds, "count")
        detail = json.loads(analysis["out"])
        rows.append((pair, analysis, rsync, detail, rsync["out"]))

    print(f"\n{os.cpu_count()} CPUs, load average {os.getloadavg()[0]:.1f}, median of {args.rounds} runs, warm cache; "
          f"analysis = both scans ({'concurrent' if rows[0][3]['parallel_scans'] else 'one after the other'}) "
          f"+ compareComprehensive with internal duplicates")
    header = (f"{'pair':<34} {'files A+B':>10} {'analysis s':>10} {'scans s':>8} {'compare s':>9} {'peak MiB':>8} "
              f"{'rsync s':>8} {'rsync MiB':>9} {'ratio':>6}  matches (exact/B sup/A sup/diverged), rsync lines")
    print(header)
    print("-" * len(header))
    for pair, analysis, rsync, d, lines in rows:
        files = d["files_a"] + d["files_b"]
        print(f"{os.path.basename(pair):<34} {files:>10} {analysis['wall']:>10.2f} {d['scans_seconds']:>8.2f} "
              f"{d['compare_seconds']:>9.2f} {analysis['peak_kib'] / 1024:>8.0f} {rsync['wall']:>8.2f} "
              f"{rsync['peak_kib'] / 1024:>9.0f} {analysis['wall'] / rsync['wall']:>6.2f}  "
              f"{d['matches']} ({d['exact']}/{d['b_superset']}/{d['a_superset']}/{d['diverged']}), {lines}")
    print("ratio = analysis wall / rsync wall (target 0.25 or less)")
    for (p0, a0, r0, d0, _), (p1, a1, r1, d1, _) in zip(rows, rows[1:]):
        grow = (d1["files_a"] + d1["files_b"]) / (d0["files_a"] + d0["files_b"])
        print(f"growth {os.path.basename(p0)} -> {os.path.basename(p1)}: files x{grow:.2f}, analysis x{a1['wall'] / a0['wall']:.2f} "
              f"(scans x{d1['scans_seconds'] / d0['scans_seconds']:.2f}, compare x{d1['compare_seconds'] / d0['compare_seconds']:.2f}), "
              f"rsync x{r1['wall'] / r0['wall']:.2f}")


if __name__ == "__main__":
    main()
