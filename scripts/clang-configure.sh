#!/bin/sh
# Configures a Debug build folder with clang for the sanitizer scripts, through the compiler cache when
# there is one: scripts/clang-configure.sh <folder> <cmake options...>
set -e
dir=$1
shift
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@" $launcher
