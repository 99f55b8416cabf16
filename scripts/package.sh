#!/usr/bin/env bash
# Builds the Debian package in build-package/, installs it on this machine and starts the
# installed program on the offscreen platform to see it come up; it is closed after a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh dpkg-dev file # CPack's Debian generator runs file on every installed file
cmake --preset package >/dev/null
cmake --build --preset package
(cd build-package && cpack -G DEB)
deb=$(ls -t build-package/shutterhoard_*.deb | head -n 1)
echo "Package: $deb"
dpkg-deb --field "$deb" Package Version Depends

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --reinstall "./$deb"

status=0
QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/shutterhoard || status=$?
if [ "$status" -ne 124 ]; then
    echo "the installed program ended by itself (exit $status) instead of running" >&2
    exit 1
fi
echo "The installed program came up and ran until it was closed."
/usr/bin/shutterhoard-cli --version
man -w shutterhoard-cli >/dev/null 2>&1 || test -f /usr/share/man/man1/shutterhoard-cli.1.gz ||
    test -f /usr/share/man/man1/shutterhoard-cli.1
