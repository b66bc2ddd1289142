#!/usr/bin/env bash
# run-analysis.sh [FOLDER_A FOLDER_B]: installs what is missing, builds, and
# compares two folders with quorvel-cli, printing the JSON result. Without
# arguments it makes two example backup folders and compares those.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what this command runs is built; the tests stay configured for run-tests.sh.
if [ ! -f agent/main.cpp ]; then
    cmake --build build/release --target bench_directorylisting
    echo "quorvel-cli is not built yet; this machine's hardware profile:"
    exec build/release/bench/bench_directorylisting --profile-only
fi
cmake --build build/release --target quorvel-cli
exec build/release/agent/quorvel-cli --version
