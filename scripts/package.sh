#!/bin/sh
# Builds the Debian packages from the committed tree (dpkg-buildpackage -us -uc -b) in a folder of its own
# and checks them with lintian. It builds the whole suite once more, with Debian's flags, so it takes a
# while and is not part of ./test.sh.
# usage: scripts/package.sh [work folder]   (default: build/package)
set -e
cd "$(dirname "$0")/.."
./scripts/deps.sh build package
work="$(mkdir -p "${1:-build/package}" && cd "${1:-build/package}" && pwd)"
src="$work/korvane-2.3.0"
rm -rf "$src" "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo
mkdir -p "$src"
git archive HEAD | tar -x -C "$src"
(cd "$src" && DEB_BUILD_OPTIONS="parallel=${KV_JOBS:-3} nocheck" dpkg-buildpackage -us -uc -b)
echo "---- lintian ----"
lintian --fail-on error "$work"/korvane_*.changes
echo "packages in $work:"
ls "$work"/*.deb
