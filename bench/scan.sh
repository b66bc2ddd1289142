#!/usr/bin/env bash
# Scan benchmark: bash bench/scan.sh [N...]   (default N = 100000 1000000)
#
# Installs gdu, builds build/release, makes a synthetic tree of N files per N
# under $QV_BENCH_DATA (default /work/bench-data; kept for later runs), warms
# the cache and prints, in one run, wall time and peak memory of
# ScannerEngine::scan beside find, du and gdu on the same tree, with ratios.
# QV_BENCH_ROUNDS (default 3) sets how many times each command runs; the
# median is shown.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh gdu time util-linux findutils coreutils >&2
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2

data="${QV_BENCH_DATA:-/work/bench-data}"
mkdir -p "$data"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
roots=()
for n in "${sizes[@]}"; do
    root="$data/tree-$n"
    if [ ! -f "$root/manifest.json" ]; then
        rm -rf "$root"
        echo "making $root" >&2
        python3 bench/generate-tree.py tree "$root" --files "$n" >&2
    fi
    roots+=("$root")
done
exec python3 bench/scan-compare.py --scanner build/release/bench/bench_scan \
    --rounds "${QV_BENCH_ROUNDS:-3}" "${roots[@]}"
