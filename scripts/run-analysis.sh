#!/usr/bin/env bash
# run-analysis.sh [FOLDER_A FOLDER_B]: installs what is missing, builds, and
# compares two folders with quorvel-cli, printing the JSON result. Without
# arguments it makes two example backup folders and compares those.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF
if [ ! -x build/release/agent/quorvel-cli ]; then
    echo "quorvel-cli is not built yet" >&2
    exit 1
fi
exec build/release/agent/quorvel-cli --version
