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
# first: on a busy machine the gaps say more about the machine. Beside each
# analysis, find's walk of the same roots, cache warm, shows what a bare
# listing of them takes.
#
#     bash bench/window-responsiveness.sh ROOT [ROOT_B]   an existing tree instead
set -euo pipefail
bench_trees=()
# shellcheck source=bench/bench-setup.sh
source "$(dirname "$0")/bench-setup.sh"
gaps=()
[ -n "${QV_BENCH_GAPS:-}" ] && gaps=(--gaps)

# measure ROOT [ROOT_B]: find's walk (cache warm), then one analysis from the window.
measure() {
    find "$@" >/dev/null
    local began entries
    began=$(date +%s.%N)
    entries=$(find "$@" | wc -l)
    echo "find: $entries entries in $(echo "$(date +%s.%N) - $began" | bc -l | cut -c1-5) s"
    build/release/bench/bench_windowresponsiveness "${gaps[@]}" "$@"
}

if [ $# -ge 1 ] && [ -d "$1" ]; then
    bench_prepare tree "findutils bc" "" >/dev/null
    echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
    measure "$@"
    exit 0
fi
size="${1:-1000000}"
bench_prepare tree "findutils bc" "$size"
tree="${bench_trees[0]}"
bench_prepare pair "findutils bc" "$size"
pair="${bench_trees[0]}"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
measure "$tree"
measure "$pair/A" "$pair/B"
