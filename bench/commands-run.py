#!/usr/bin/env python3
"""Times the real quorvel-cli commands beside their peers on warm trees (see commands.sh)."""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(command):
    """Wall seconds, peak resident bytes and standard output of one process.
    Our answers go to a file and the peers' output to /dev/null (their
    cheapest), never into this driver: a child started by vfork inherits its
    parent's peak resident set, so a driver holding find's million lines would
    show up as every later command's peak."""
    ours = any(part.endswith("quorvel-cli") for part in command)
    with tempfile.TemporaryFile() as output:
        start = time.perf_counter()
        child = subprocess.Popen(command, stdout=output if ours else subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"failed: {' '.join(command)}")
        output.seek(0)
        head = output.read()  # one page of matches
    return wall, usage.ru_maxrss * 1024, head


def measure_group(commands, rounds):
    """Runs the commands in turn, `rounds` times each, after one warm-up run
    of each; per command the median wall time, its spread and the largest peak."""
    for command in commands:
        run(command)
    runs = [[] for _ in commands]
    for _ in range(rounds):
        for i, command in enumerate(commands):
            runs[i].append(run(command))

    def summary(results):
        walls = sorted(r[0] for r in results)
        return {"wall": statistics.median(walls), "spread": walls[-1] - walls[0],
                "peak": max(r[1] for r in results), "out": results[-1][2]}

    return [summary(results) for results in runs]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("trees", nargs="+", help="folders holding A and B")
    args = ap.parse_args()

    results = []
    for tree in args.trees:
        a, b = os.path.join(tree, "A"), os.path.join(tree, "B")
        for _ in range(2):  # warm the dentry and inode caches
            run(["find", a, b, "-printf", "%s %T@\n"])
        single = [args.cli, "agent", "run", "scan_single", "--json", json.dumps({"path": a})]
        pair = {"path_a": a, "path_b": b}
        compare = [args.cli, "agent", "run", "scan_compare", "--json", json.dumps(pair)]
        intra = [args.cli, "agent", "run", "scan_compare", "--json", json.dumps(dict(pair, include_intra_volume=True))]
        rsync = ["rsync", "-n", "-a", "--delete", "-i", a + "/", b + "/"]
        one_core = ["taskset", "-c", "0"]
        gdu = ["gdu", "-n", "-p", a]
        find = ["find", a, "-printf", "%s %T@\n"]
        single_m, gdu_m = measure_group([single, gdu], args.rounds)
        compare_m, intra_m, rsync_m = measure_group([compare, intra, rsync], args.rounds)
        core_m, find_m = measure_group([one_core + single, one_core + find], args.rounds)
        rows = [
            ("scan_single A", "gdu -n -p A", 0.5, single_m, gdu_m),
            ("scan_compare A B", "rsync -n -a --delete -i", 0.1, compare_m, rsync_m),
            ("scan_compare + intra", "rsync -n -a --delete -i", 0.1, intra_m, rsync_m),
            ("one core: scan_single A", "one core: find -printf", 1.0, core_m, find_m),
        ]
        answer = json.loads(rows[1][3]["out"])
        summary = answer.get("result", answer)["summary"]
        files = {"A": summary["files_scanned_a"], "AB": summary["files_scanned_a"] + summary["files_scanned_b"]}
        results.append((tree, files, summary, rows))

    print(f"\n{os.cpu_count()} CPUs, load average {os.getloadavg()[0]:.1f}, wall time median of {args.rounds} runs "
          f"(ours and the peers in turn, warm cache); peak = largest resident set of one process")
    header = (f"{'tree':<14} {'ours':<24} {'s':>7} {'peak MiB':>8} {'B/file':>7}   {'peer':<24} {'s':>7} "
              f"{'peak MiB':>8}  {'ratio':>6} {'goal':>6}")
    print(header)
    print("-" * len(header))
    for tree, files, summary, rows in results:
        name = os.path.basename(tree.rstrip("/"))
        for ours_name, peer_name, goal, ours, peer in rows:
            scanned = files["A"] if "scan_single" in ours_name else files["AB"]
            ratio = ours["wall"] / peer["wall"]
            met = "met" if ratio < goal or (goal < 1.0 and ratio <= goal) else "missed"
            print(f"{name:<14} {ours_name:<24} {ours['wall']:7.3f} {ours['peak'] / 2**20:8.0f} "
                  f"{ours['peak'] / scanned:7.0f}   {peer_name:<24} {peer['wall']:7.3f} {peer['peak'] / 2**20:8.0f}  "
                  f"{ratio:6.2f} {('<' if goal == 1.0 else '<=') + format(goal, 'g'):>6} {met}")
        print(f"{'':<14} files A {files['A']:,}, A+B {files['AB']:,}; spreads (max-min s): "
              + ", ".join(f"{r[3]['spread']:.2f}/{r[4]['spread']:.2f}" for r in rows))
    if len(results) > 1:
        print("\ngrowth from the first tree to each later one (time ratio; files ratio for comparison):")
        base_files, base_rows = results[0][1], results[0][3]
        for tree, files, _, rows in results[1:]:
            print(f"  {os.path.basename(tree.rstrip('/'))}: files x{files['AB'] / base_files['AB']:.2f}; "
                  + "; ".join(f"{r[0]} x{r[3]['wall'] / b[3]['wall']:.2f} (peer x{r[4]['wall'] / b[4]['wall']:.2f})"
                              for r, b in zip(rows, base_rows)))
    print("\ngoals: scan_single <= 0.5 of gdu, scan_compare <= 0.1 of rsync, peak <= 300 bytes per scanned file, "
          "one core below find")


if __name__ == "__main__":
    main()
