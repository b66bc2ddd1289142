#!/usr/bin/env bash
# Analysis benchmark: bash bench/compare.sh [N...]   (default N = 250000 1000000)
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
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh rsync findutils >&2
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2

data="${QV_BENCH_DATA:-/work/bench-data}"
mkdir -p "$data"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(250000 1000000)
pairs=()
for n in "${sizes[@]}"; do
    pair="$data/pair-$n"
    if [ ! -f "$pair/manifest.json" ]; then
        rm -rf "$pair"
        echo "making $pair" >&2
        python3 bench/generate-tree.py pair "$pair" --files "$n" >&2
    fi
    pairs+=("$pair")
done
exec python3 bench/compare-run.py --bench build/release/bench/bench_compare \
    --rounds "${QV_BENCH_ROUNDS:-3}" --scans "${QV_BENCH_SCANS:-auto}" "${pairs[@]}"
