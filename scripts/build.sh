#!/bin/sh
# Configures and builds the whole suite in ./build (Release), through the compiler cache when there is one.
# Arguments are CMake options for the configure, e.g. `scripts/build.sh -DKV_BUILD_BENCH=ON`; the folder is
# configured when it is new, after a configure that failed half-way, when options are given, or when
# KV_RECONFIGURE=1 (so that packages installed since, the test group, are found).
set -e
cd "$(dirname "$0")/.."
if [ $# -gt 0 ] || [ ! -f build/build.ninja ] || [ "${KV_RECONFIGURE:-0}" = 1 ]; then
    launcher=""
    command -v ccache >/dev/null && launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
    # shellcheck disable=SC2086
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release $launcher "$@"
fi
cmake --build build -j "$(nproc)"
