#!/bin/sh
# Installs what is missing, builds everything and runs every test. The Release build is what ships: it is
# built whole (without benchmarks) and its installation, exports and desktop files are checked. Every unit
# test then runs in the build with AddressSanitizer and UndefinedBehaviorSanitizer, and last the fuzz targets
# of that build replay their corpora and mutate for a few seconds each.
set -e
cd "$(dirname "$0")"
./scripts/deps.sh build run test
KV_RECONFIGURE=1 ./scripts/build.sh -DKV_UNIT_TESTS=OFF -DKV_BUILD_BENCH=OFF
(cd build && ctest --output-on-failure -j "$(nproc)")
./scripts/sanitize.sh
./scripts/fuzz.sh
