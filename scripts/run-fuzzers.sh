#!/usr/bin/env bash
# run-fuzzers.sh BUILD_DIR SECONDS: runs every fuzz target of the build for
# SECONDS seconds at once, each from its seed corpus; any crash fails.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"; seconds="$2"
pids=(); names=()
for target in "$build"/fuzz/fuzz_*; do
    # The glob also meets the *_autogen folders.
    if [ ! -f "$target" ] || [ ! -x "$target" ]; then
        continue
    fi
    name=$(basename "$target")
    work="$build/fuzz-work/$name"
    rm -rf "$work"; mkdir -p "$work/corpus"
    if [ -d "$top/fuzz/corpus/$name" ]; then
        cp -r "$top/fuzz/corpus/$name/." "$work/corpus/"
    fi
    (cd "$work" && ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=4096 corpus >"$work/log.txt" 2>&1) &
    pids+=($!); names+=("$name")
done
status=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        echo "fuzz ${names[$i]}: $(grep -E '^#[0-9]+.*DONE' "$build/fuzz-work/${names[$i]}/log.txt" | tail -1)"
    else
        echo "fuzz ${names[$i]}: FAILED" >&2
        tail -n 60 "$build/fuzz-work/${names[$i]}/log.txt" >&2
        status=1
    fi
done
exit $status
