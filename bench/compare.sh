#!/usr/bin/env bash
# Analysis benchmark: bash bench/compare.sh [N|PAIR ...]   (default N = 250000 1000000)
#
# Builds build/release, makes under $QV_BENCH_DATA (default /work/bench-data;
# kept for later runs) a pair of trees of about N files each per N, where B is
# an older, partly changed copy of A, warms the cache and prints, in one run,
# wall time and peak memory of a whole analysis (both scans, then
# compareComprehensive with internal duplicates) beside
# `rsync -n -a --delete -i A/ B/` on the same pair, with the ratio and the
# growth from one N to the next. QV_BENCH_ROUNDS (default 3) sets how many
# times each command runs; the median is shown. QV_BENCH_SCANS=parallel or
# sequential forces how the two scans run (default: as the programs decide).
set -euo pipefail
bench_trees=()
# shellcheck source=bench/bench-setup.sh
source "$(dirname "$0")/bench-setup.sh"
bench_prepare pair "rsync findutils" "250000 1000000" "$@"
exec python3 bench/compare-run.py --bench build/release/bench/bench_compare \
    --rounds "${QV_BENCH_ROUNDS:-3}" --scans "${QV_BENCH_SCANS:-auto}" "${bench_trees[@]}"
