#!/bin/sh
# Builds the Debian packages from the committed tree (dpkg-buildpackage -us -uc -b) in a folder of its own,
# with the suite's tests run by the package build, checks them with lintian (no error, no warning) and runs
# their autopkgtests (debian/tests) in a fresh Debian 12 testbed with autopkgtest's unshare runner. It builds
# the whole suite once more, with Debian's flags, so it takes a while and is not part of ./test.sh.
# usage: scripts/package.sh [work folder]   (default: build/package)
#   KV_JOBS=N          build and test jobs (default: the processors)
#   KV_NOCHECK=1       skip the package build's tests
#   KV_NO_AUTOPKGTEST=1  skip the autopkgtests
# The testbed is a tarball made once with mmdebstrap (cached in the work folder, downloads Debian's
# packages); the unshare runner needs a subordinate id range of the user (/etc/subuid), which is added for
# root when missing.
set -e
cd "$(dirname "$0")/.."
./scripts/deps.sh build test package
work="$(mkdir -p "${1:-build/package}" && cd "${1:-build/package}" && pwd)"
src="$work/korvane-2.3.0"
rm -rf "$src" "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo
mkdir -p "$src"
git archive HEAD | tar -x -C "$src"
opts="parallel=${KV_JOBS:-$(nproc)}"
[ "${KV_NOCHECK:-0}" = 1 ] && opts="$opts nocheck"
(cd "$src" && DEB_BUILD_OPTIONS="$opts" dpkg-buildpackage -us -uc -b)
echo "---- lintian ----"
lintian --fail-on error,warning "$work"/korvane_*.changes
echo "packages in $work:"
ls "$work"/*.deb
[ "${KV_NO_AUTOPKGTEST:-0}" = 1 ] && exit 0

echo "---- autopkgtest ----"
arch="$(dpkg --print-architecture)"
tarball="$work/bookworm-$arch.tar"
if [ ! -s "$tarball" ]; then
    mmdebstrap --variant=apt bookworm "$tarball.tmp"
    mv "$tarball.tmp" "$tarball"
fi
user="$(id -un)"
if ! grep -q "^$user:" /etc/subuid 2>/dev/null || ! grep -q "^$user:" /etc/subgid 2>/dev/null; then
    if [ "$(id -u)" -eq 0 ]; then
        usermod --add-subuids 100000-165535 --add-subgids 100000-165535 root
    else
        echo "package.sh: the autopkgtest runner needs a subordinate id range for $user in /etc/subuid and /etc/subgid" >&2
        exit 1
    fi
fi
# The tests read their sources from a clean copy of the tree, not from the one that holds the build.
tests="$work/autopkgtest-src"
rm -rf "$tests" "$work/autopkgtest"
mkdir -p "$tests"
git archive HEAD | tar -x -C "$tests"
autopkgtest --apt-upgrade --output-dir "$work/autopkgtest" "$work"/*.deb "$tests" -- \
    unshare --release bookworm --arch "$arch" --tarball "$tarball"
