# shellcheck shell=bash
# Sourced by the benchmark scripts. bench_prepare KIND "PACKAGES" "DEFAULT_SIZES" [SIZE|FOLDER...]
# installs the packages, builds build/release and makes, once, one generated
# tree of KIND (tree or pair) per size under $QV_BENCH_DATA (default
# /work/bench-data), kept for later runs; an existing FOLDER is taken as it
# is. The paths end up in bench_trees, in the order given.
bench_prepare() {
    local kind="$1" packages="$2" defaults="$3"
    shift 3
    # Folders named relative to the caller's directory, before leaving it.
    local args=() arg
    for arg in "$@"; do
        if [ -d "$arg" ]; then args+=("$(cd "$arg" && pwd)"); else args+=("$arg"); fi
    done
    cd "$(dirname "${BASH_SOURCE[0]}")/.." || return 1
    # shellcheck disable=SC2086 # the package list is split on purpose
    bash scripts/install-deps.sh $packages >&2
    export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
    bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2

    local data="${QV_BENCH_DATA:-/work/bench-data}"
    mkdir -p "$data"
    # shellcheck disable=SC2206 # the default sizes are split on purpose
    [ ${#args[@]} -gt 0 ] || args=($defaults)
    bench_trees=()
    local n root
    for n in "${args[@]}"; do
        if [ -d "$n" ]; then
            bench_trees+=("$n")
            continue
        fi
        root="$data/$kind-$n"
        if [ ! -f "$root/manifest.json" ]; then
            rm -rf "$root"
            echo "making $root" >&2
            python3 bench/generate-tree.py "$kind" "$root" --files "$n" >&2
        fi
        bench_trees+=("$root")
    done
}
