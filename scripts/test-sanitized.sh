#!/usr/bin/env bash
# Builds the program and its tests once more with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-sanitize/ and runs the whole suite; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize
