#!/usr/bin/env bash
# Scan benchmark: bash bench/scan.sh [N|ROOT ...]   (default N = 100000 1000000)
#
# Installs gdu, builds build/release, makes a synthetic tree of N files per N
# under $QV_BENCH_DATA (default /work/bench-data; kept for later runs), takes
# each ROOT (an existing folder) as it is, warms the cache and prints, in one
# run, wall time and peak memory of ScannerEngine::scan beside find, du and
# gdu on the same tree, with ratios, and both on one core. QV_BENCH_ROUNDS
# (default 3) sets how many times each command runs; the median is shown.
set -euo pipefail
bench_trees=()
# shellcheck source=bench/bench-setup.sh
source "$(dirname "$0")/bench-setup.sh"
bench_prepare tree "gdu time util-linux findutils coreutils" "100000 1000000" "$@"
exec python3 bench/scan-compare.py --scanner build/release/bench/bench_scan \
    --rounds "${QV_BENCH_ROUNDS:-3}" "${bench_trees[@]}"
