#!/usr/bin/env bash
# run-analysis.sh [FOLDER_A FOLDER_B]: installs what is missing, builds, and
# compares two folders with quorvel-cli, printing the JSON result. Without
# arguments it makes two example backup folders and compares those.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
if [ $# -ne 0 ] && [ $# -ne 2 ]; then
    echo "usage: $0 [FOLDER_A FOLDER_B]" >&2
    exit 2
fi
bash scripts/install-deps.sh >&2
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
# Only what this command runs is built; the tests stay configured for run-tests.sh.
cmake --build build/release --target quorvel-cli >&2
cli="$top/build/release/agent/quorvel-cli"

# A JSON string holding the text exactly, whatever quotes or backslashes it has.
json_string() {
    local s=$1
    s=${s//\\/\\\\}
    s=${s//\"/\\\"}
    s=${s//$'\n'/\\n}
    s=${s//$'\r'/\\r}
    s=${s//$'\t'/\\t}
    printf '"%s"' "$s"
}

# Makes a file of the given size (sparse: it costs no disk space).
make_file() {
    mkdir -p "$(dirname "$1")"
    truncate -s "$2" "$1"
}

if [ $# -eq 2 ]; then
    folder_a=$1
    folder_b=$2
else
    examples="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-example.XXXXXX")"
    trap 'rm -rf "$examples"' EXIT
    folder_a="$examples/Backup-2023"
    folder_b="$examples/Backup-2024"
    for side in "$folder_a" "$folder_b"; do
        # Photos: the same on both drives (an exact duplicate).
        make_file "$side/Photos/holiday-01.jpg" 2400000
        make_file "$side/Photos/holiday-02.jpg" 2600000
        make_file "$side/Photos/holiday-03.jpg" 2500000
        # Documents: the newer backup holds one file more (a superset).
        make_file "$side/Documents/taxes.pdf" 180000
        make_file "$side/Documents/letter.odt" 42000
        make_file "$side/Documents/budget.ods" 61000
        make_file "$side/Music/track-01.flac" 31000000
        make_file "$side/Music/track-02.flac" 28000000
    done
    make_file "$folder_b/Documents/insurance.pdf" 95000
    # Music: one track was re-encoded since (the copies have diverged).
    make_file "$folder_a/Music/track-03.flac" 30000000
    make_file "$folder_b/Music/track-03.flac" 29500000
    echo "Comparing the example folders $folder_a and $folder_b" >&2
fi

args="{\"path_a\":$(json_string "$folder_a"),\"path_b\":$(json_string "$folder_b")}"
"$cli" agent run scan_compare --json "$args"
