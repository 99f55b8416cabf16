#!/usr/bin/env bash
# Builds Shutterhoard if needed and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: starting on the offscreen platform (stop it with Ctrl+C)." >&2
    export QT_QPA_PLATFORM=offscreen
fi
exec ./build/app/shutterhoard
