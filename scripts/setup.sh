#!/usr/bin/env bash
# Installs the Debian packages the build needs, and any given as arguments, only those missing.
set -euo pipefail

packages=(cmake ninja-build g++ ccache qt6-base-dev libcurl4-openssl-dev libexiv2-dev libqt6sql6-sqlite libssl-dev libsecret-1-dev pkg-config fonts-dejavu-core openssl librsvg2-bin
    desktop-file-utils appstream groff-base libimage-exiftool-perl zstd "$@")
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
