#!/usr/bin/env bash
# Configures and builds the project, tests included, in build/ (the default preset of
# CMakePresets.json). The run and test commands share this one configuration, so switching
# between them rebuilds nothing; configuring each time lets a changed preset reach the tree.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
