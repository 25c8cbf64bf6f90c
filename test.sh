#!/bin/sh
# Installs what is missing, builds everything and runs every test: first the Release build, then the same
# suite built with AddressSanitizer and UndefinedBehaviorSanitizer, and last the fuzz targets of that build,
# each replaying its corpus and mutating for a few seconds.
set -e
cd "$(dirname "$0")"
./scripts/deps.sh build run test
KV_RECONFIGURE=1 ./scripts/build.sh
(cd build && ctest --output-on-failure -j "$(nproc)")
./scripts/sanitize.sh
./scripts/fuzz.sh
