#!/usr/bin/env bash
# Builds the measuring tools (release), installs the tools compared with, and prints one table
# of Shutterhoard's figures beside curl, wget and gallery-dl. Nothing is left running.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh nginx-light curl wget gallery-dl time python3
cmake --preset bench >/dev/null
cmake --build --preset bench
exec python3 bench/bench.py --build build-bench "$@"
