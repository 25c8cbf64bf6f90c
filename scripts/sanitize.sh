#!/bin/sh
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer (clang, every report stops its
# program, leaks included) in ./build-asan, without benchmarks, and runs every test there. Arguments go to
# ctest, e.g. `scripts/sanitize.sh -R Translator` or `--repeat until-fail:3`.
set -e
cd "$(dirname "$0")/.."
if [ ! -f build-asan/build.ninja ]; then # also after a configure that failed half-way
    launcher=""
    command -v ccache >/dev/null && launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
    # shellcheck disable=SC2086
    CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON $launcher
fi
cmake --build build-asan -j "$(nproc)"
cd build-asan
ctest --output-on-failure -j "$(nproc)" --timeout 300 "$@"
