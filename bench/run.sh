#!/usr/bin/env bash
# Builds the measuring tools (release), installs the tools compared with, and prints one table
# of Shutterhoard's figures beside curl, wget and gallery-dl. Nothing is left running.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
packages=(nginx-light curl wget gallery-dl time python3)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

[ -f build-bench/CMakeCache.txt ] ||
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-bench -j2
exec python3 bench/bench.py --build build-bench "$@"
