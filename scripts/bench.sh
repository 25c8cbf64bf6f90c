#!/bin/sh
# Builds and runs every benchmark program inside a private loopback network.
set -e
cd "$(dirname "$0")/.."
./scripts/build.sh
for b in build/bin/*_bench; do
    echo "== $(basename "$b")"
    ./cmake/netns-run.sh "$b"
done
