#!/usr/bin/env python3
"""Times the scanner beside find, du and gdu on warm trees (see scan.sh)."""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time


def run(command):
    """Wall seconds, peak resident KiB and standard output of one command."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    return wall, usage.ru_maxrss, out


def measure(name, command, rounds):
    walls, peaks, out = [], [], b""
    for _ in range(rounds):
        wall, peak, out = run(command)
        walls.append(wall)
        peaks.append(peak)
    return {"name": name, "wall": statistics.median(walls), "spread": max(walls) - min(walls),
            "peak_kib": max(peaks), "out": out}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scanner", required=True)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("roots", nargs="+")
    args = ap.parse_args()
    one_core = ["taskset", "-c", "0"] if shutil.which("taskset") else None
    gdu = shutil.which("gdu")

    for root in args.roots:
        # Warm the dentry and inode caches before anything is timed.
        for _ in range(2):
            run(["find", root, "-printf", "%s %T@\n"])
        plan = [("scan", [args.scanner, root]),
                ("find -printf '%s %T@'", ["find", root, "-printf", "%s %T@\n"]),
                ("du -s", ["du", "-s", root])]
        if gdu:
            plan.append(("gdu -n -p", [gdu, "-n", "-p", root]))
        if one_core:
            plan.append(("scan, one core", one_core + [args.scanner, root]))
            plan.append(("find, one core", one_core + ["find", root, "-printf", "%s %T@\n"]))
        results = {name: measure(name, command, args.rounds) for name, command in plan}
        scan = json.loads(results["scan"]["out"])
        files = scan["files"]
        print(f"\n== {root}: {files} files, {scan['folders']} folders, {os.cpu_count()} CPUs, "
              f"median of {args.rounds} runs, warm cache")
        print(f"{'command':<24}{'wall s':>9}{'spread':>9}{'peak MiB':>10}{'bytes/file':>12}{'scan / this':>13}")
        for name, r in results.items():
            ratio = results["scan"]["wall"] / r["wall"]
            print(f"{name:<24}{r['wall']:>9.3f}{r['spread']:>9.3f}{r['peak_kib'] / 1024:>10.1f}"
                  f"{r['peak_kib'] * 1024 / files:>12.0f}{ratio:>13.2f}")
        print(f"scan's own timer: {scan['scan_seconds']:.3f} s; progress reports: {scan['progress_reports']}")
        summary = {"files": files, "scan_over_find": results["scan"]["wall"] / results["find -printf '%s %T@'"]["wall"],
                   "scan_bytes_per_file": results["scan"]["peak_kib"] * 1024 / files}
        if gdu:
            summary["scan_over_gdu"] = results["scan"]["wall"] / results["gdu -n -p"]["wall"]
        if one_core:
            summary["one_core_scan_over_find"] = (results["scan, one core"]["wall"]
                                                  / results["find, one core"]["wall"])
        print("summary " + json.dumps({k: round(v, 3) if isinstance(v, float) else v for k, v in summary.items()}))


if __name__ == "__main__":
    main()
