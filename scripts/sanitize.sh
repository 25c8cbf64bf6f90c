#!/bin/sh
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer (clang, every report stops its
# program, leaks included) in ./build-asan, without benchmarks, and runs every test there. The same build
# holds the fuzz targets (scripts/fuzz.sh runs them). Arguments go to ctest, e.g.
# `scripts/sanitize.sh -R Translator` or `--repeat until-fail:3`; `--configure` only configures the folder.
set -e
cd "$(dirname "$0")/.."
# Configured again after a configure that failed half-way, or for a folder made before the fuzz targets.
if [ ! -f build-asan/build.ninja ] || ! grep -q '^KV_FUZZ:BOOL=ON' build-asan/CMakeCache.txt; then
    scripts/clang-configure.sh build-asan -DKV_SANITIZE=ON -DKV_FUZZ=ON
fi
[ "$1" = "--configure" ] && exit 0
cmake --build build-asan -j "$(nproc)"
cd build-asan
ctest --output-on-failure -j "$(nproc)" "$@"
