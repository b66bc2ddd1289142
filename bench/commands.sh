#!/usr/bin/env bash
# Whole-command benchmark: bash bench/commands.sh [TREE|N ...]
#   (default: the generated pairs of 1000000 and 4000000 files)
#
# Times the real quorvel-cli processes as a user runs them, beside their peers
# in the same run on the same warm trees, ours and the peer in turn:
# scan_single on A beside `gdu -n -p`; scan_compare on A and B, without and
# with include_intra_volume, beside `rsync -n -a --delete -i A/ B/`; and
# scan_single on one core (`taskset -c 0`) beside `find -printf '%s %T@\n'`.
# Prints medians, peak memory per scanned file, the ratios against the goals
# and the growth from the first tree to the others. A TREE is a folder that
# holds A and B; a number N stands for the pair of about N files per side
# that bench/generate-tree.py makes under $QV_BENCH_DATA (default
# /work/bench-data), made once and kept. QV_BENCH_ROUNDS (default 3) sets the
# runs per command.
set -euo pipefail
bench_trees=()
# shellcheck shell=bash source=bench/bench-setup.sh
source "$(dirname "$0")/bench-setup.sh"
bench_prepare pair "gdu rsync findutils util-linux" "1000000 4000000" "$@"
exec python3 bench/commands-run.py --cli build/release/agent/quorvel-cli --rounds "${QV_BENCH_ROUNDS:-3}" \
    "${bench_trees[@]}"
