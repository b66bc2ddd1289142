#!/usr/bin/env bash
# Window responsiveness: bash bench/window-responsiveness.sh [N]   (default N = 1000000)
#
# Builds build/release, makes under $QV_BENCH_DATA (default /work/bench-data;
# kept for later runs) a tree of about N files and a pair of such trees,
# warms the cache and runs one analysis of each from the real main window
# (offscreen): one volume on the tree, two volumes on the pair. Each prints
# the longest gap between two ticks of a 10 ms timer on the GUI thread during
# the run (goal: under 50 ms) and how often the overlay's figures changed.
# QV_BENCH_GAPS=1 lists every gap over 50 ms. The load average is printed
# first: on a busy machine the gaps say more about the machine.
set -euo pipefail
bench_trees=()
# shellcheck source=bench/bench-setup.sh
source "$(dirname "$0")/bench-setup.sh"
size="${1:-1000000}"
bench_prepare tree "findutils" "$size"
tree="${bench_trees[0]}"
bench_prepare pair "findutils" "$size"
pair="${bench_trees[0]}"

gaps=()
[ -n "${QV_BENCH_GAPS:-}" ] && gaps=(--gaps)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
for root in "$tree" "$pair/A" "$pair/B"; do find "$root" >/dev/null; done
build/release/bench/bench_windowresponsiveness "${gaps[@]}" "$tree"
build/release/bench/bench_windowresponsiveness "${gaps[@]}" "$pair/A" "$pair/B"
