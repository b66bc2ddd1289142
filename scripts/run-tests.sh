#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer configuration,
# runs every test in both, the scanner's tests under ThreadSanitizer, then the
# fuzz targets and the MCP client test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh
jobs=$(nproc)

# Options are given in full: a tree configured earlier keeps its cached values.
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE= -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=ON
bash scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=address -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=OFF

find tests -name package-lock.json -not -path '*/node_modules/*' -print0 | while IFS= read -r -d '' lock; do
    (cd "$(dirname "$lock")" && npm ci --no-audit --no-fund --loglevel=error)
done

echo "== tests (release)"
ctest --test-dir build/release --output-on-failure --no-tests=error -j "$jobs"
echo "== tests (address and undefined-behaviour sanitizers)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure --no-tests=error -j "$jobs"

echo "== scanner and comparison tests (thread sanitizer)"
# Only the scanner and the comparison run threads of their own; their test
# programs alone are built, to keep the run short. tests/tsan.supp says why
# it is needed.
cmake -S "$top" -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=thread -DQV_BUILD_TESTS=ON \
    -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan --target tst_scannerengine tst_fingerprintgenerator tst_comparisonengine_pairs \
    tst_comparisonengine_crossvolume tst_comparisonengine_singlevolume
TSAN_OPTIONS="halt_on_error=1 suppressions=$top/tests/tsan.supp" \
    ctest --test-dir build/tsan --output-on-failure --no-tests=error -j "$jobs" \
    -R '^(tst_scannerengine|tst_fingerprintgenerator|tst_comparisonengine_.*)$'

if [ -d fuzz ] && ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
    echo "== fuzz targets, 60 s each, in parallel"
    bash scripts/build.sh build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF \
        -DCMAKE_CXX_COMPILER=clang++
    bash scripts/run-fuzzers.sh build/fuzz 60
fi
echo "== all tests passed"
