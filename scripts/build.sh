#!/usr/bin/env bash
# Configures (once) and builds the project in build/; extra arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif (($#)); then
    cmake -S . -B build "$@"
fi
cmake --build build -j2
