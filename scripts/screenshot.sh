#!/usr/bin/env bash
# Renders the main window in its start state into docs/window.png (no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
QT_QPA_PLATFORM=offscreen ./build/tests/window_screenshot docs/window.png
echo "Wrote docs/window.png"
