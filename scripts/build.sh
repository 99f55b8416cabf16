#!/usr/bin/env bash
# Configures (once) and builds the project, tests included, in build/. The run and test commands
# share this one configuration, so switching between them rebuilds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHUTTERHOARD_WERROR=ON \
        -DBUILD_TESTING=ON
fi
cmake --build build -j2
