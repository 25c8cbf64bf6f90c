#!/bin/sh
# Installs the Debian packages of the named groups, when any is missing (default: build run).
#   build    compilers, CMake and the libraries' development packages
#   run      what the programs need at run time beyond the libraries (icons, fonts, X for a display)
#   test     the test frameworks, the sanitizer and fuzzing tool-chain, the desktop-file checkers
#   package  what builds and checks the Debian package (scripts/package.sh)
set -e
GROUPS_ASKED="${*:-build run}"
build="build-essential cmake ninja-build pkg-config
       qtbase5-dev qtbase5-private-dev libqt-advanced-docking-system-dev libqscintilla2-qt5-dev
       liblua5.4-dev breeze-icon-theme"
run="iproute2 util-linux xvfb xauth fonts-wqy-microhei libqt5svg5 xdg-utils qttranslations5-l10n"
test="libgtest-dev googletest libbenchmark-dev lua5.4 clang libclang-rt-14-dev llvm patchelf
      desktop-file-utils appstream"
package="debhelper dpkg-dev lintian desktop-file-utils appstream fakeroot autopkgtest mmdebstrap uidmap patchelf"
PKGS=""
for g in $GROUPS_ASKED; do
    case "$g" in
        build) PKGS="$PKGS $build" ;;
        run) PKGS="$PKGS $run" ;;
        test) PKGS="$PKGS $test" ;;
        package) PKGS="$PKGS $package" ;;
        *) echo "deps.sh: unknown group $g (build, run, test, package)" >&2; exit 2 ;;
    esac
done
missing=""
for p in $PKGS; do
    case " $missing " in *" $p "*) continue ;; esac
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing
