#!/bin/sh
# Configures (once) and builds the whole suite in ./build.
set -e
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then # also after a configure that failed half-way
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build -j "$(nproc)"
