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


def run(command, capture=False):
    """Wall seconds, peak resident KiB, standard output (when captured) and CPU
    seconds (user plus system, all threads) of one command. A peer's output
    goes to /dev/null: held here, it would swell this process, and a child's
    peak resident size counts its parent's at the fork."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    out = child.stdout.read() if capture else b""
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    return wall, usage.ru_maxrss, out, usage.ru_utime + usage.ru_stime


def summarise(name, samples):
    walls = [sample[0] for sample in samples]
    return {"name": name, "wall": statistics.median(walls), "spread": max(walls) - min(walls),
            "peak_kib": max(sample[1] for sample in samples), "out": samples[-1][2],
            "outs": [sample[2] for sample in samples], "cpu": statistics.median(sample[3] for sample in samples)}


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
        # Rounds interleave the commands, so a busy spell of the machine
        # spreads over all of them.
        samples = {name: [] for name, _ in plan}
        for _ in range(args.rounds):
            for name, command in plan:
                samples[name].append(run(command, capture=name.startswith("scan")))
        results = {name: summarise(name, samples[name]) for name, _ in plan}
        # The scanner's own timer measures ScannerEngine::scan alone, without
        # starting the program and handing its memory back.
        for name in ("scan", "scan, one core"):
            if name in results:
                results[name]["process_wall"] = results[name]["wall"]
                results[name]["wall"] = statistics.median(json.loads(out)["scan_seconds"] for out in results[name]["outs"])
        scan = json.loads(results["scan"]["out"])
        files = scan["files"]
        print(f"\n== {root}: {files} files, {scan['folders']} folders, {os.cpu_count()} CPUs, "
              f"median of {args.rounds} runs, warm cache")
        print(f"{'command':<24}{'wall s':>9}{'spread':>9}{'cpu s':>9}{'peak MiB':>10}{'bytes/file':>12}"
              f"{'scan / this':>13}")
        for name, r in results.items():
            ratio = results["scan"]["wall"] / r["wall"]
            print(f"{name:<24}{r['wall']:>9.3f}{r['spread']:>9.3f}{r['cpu']:>9.3f}{r['peak_kib'] / 1024:>10.1f}"
                  f"{r['peak_kib'] * 1024 / files:>12.0f}{ratio:>13.2f}")
        print(f"scan rows: wall is the time of ScannerEngine::scan, cpu the whole process; whole process wall: {results['scan']['process_wall']:.3f} s"
              + (f", one core {results['scan, one core']['process_wall']:.3f} s" if one_core else ""))
        find = results["find -printf '%s %T@'"]["wall"]
        summary = {"files": files, "scan_over_find": results["scan"]["wall"] / find,
                   "scan_bytes_per_file": results["scan"]["peak_kib"] * 1024 / files}
        if gdu:
            summary["scan_over_gdu"] = results["scan"]["wall"] / results["gdu -n -p"]["wall"]
            summary["scan_process_over_gdu"] = results["scan"]["process_wall"] / results["gdu -n -p"]["wall"]
        if one_core:
            summary["one_core_scan_over_find"] = (results["scan, one core"]["wall"]
                                                  / results["find, one core"]["wall"])
            summary["one_core_scan_process_over_find"] = (results["scan, one core"]["process_wall"]
                                                          / results["find, one core"]["wall"])
            # On a busy machine CPU time is the steadier measure of one core.
            summary["one_core_cpu_over_find"] = (results["scan, one core"]["cpu"]
                                                 / results["find, one core"]["cpu"])
        print("summary " + json.dumps({k: round(v, 3) if isinstance(v, float) else v for k, v in summary.items()}))


if __name__ == "__main__":
    main()
