#!/bin/sh
# Installs what is missing, builds in Release and runs the main job against the controller emulator,
# inside a private loopback network.
set -e
cd "$(dirname "$0")"
./scripts/deps.sh build run
./scripts/build.sh
exec ./cmake/netns-run.sh ./scripts/main-job.sh
