#!/usr/bin/env bash
# Builds Shutterhoard and its tests (warnings are errors) and runs the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
ctest --preset default
