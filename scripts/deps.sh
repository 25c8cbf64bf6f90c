#!/bin/sh
# Installs the Debian packages the suite builds and runs with, when any is missing.
set -e
PKGS="build-essential cmake ninja-build pkg-config iproute2 util-linux
      libgtest-dev googletest libbenchmark-dev
      qtbase5-dev qtbase5-private-dev libqt-advanced-docking-system-dev libqscintilla2-qt5-dev
      liblua5.4-dev lua5.4 xvfb xauth fonts-wqy-microhei breeze-icon-theme libqt5svg5 qttranslations5-l10n
      clang libclang-rt-14-dev llvm"
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing
