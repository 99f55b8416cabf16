#!/usr/bin/env bash
# Builds the program and its tests once more with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-sanitize/ and runs the whole suite; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
if [ ! -f build-sanitize/CMakeCache.txt ]; then
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSHUTTERHOARD_SANITIZE=ON \
        -DSHUTTERHOARD_WERROR=ON -DBUILD_TESTING=ON
fi
cmake --build build-sanitize -j2
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-sanitize --output-on-failure -j2
