#!/usr/bin/env bash
# Builds Shutterhoard and its tests (warnings are errors) and runs the whole suite. The sign-in
# tests read the real browsers' profiles, so both browsers are installed for them, and KDE's
# wallet daemon (kwalletd5) with a bus daemon to run it on.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh firefox-esr chromium dbus-daemon libkf5wallet-bin

bash scripts/build.sh
ctest --preset default
