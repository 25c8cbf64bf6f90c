#!/bin/sh
# Configures (once) and builds the whole suite in ./build.
set -e
cd "$(dirname "$0")/.."
# Configured once (also again after a configure that failed half-way); KV_RECONFIGURE=1 configures again,
# so that packages installed since (the test group) are found.
if [ ! -f build/build.ninja ] || [ "${KV_RECONFIGURE:-0}" = 1 ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build -j "$(nproc)"
