#!/bin/bash
# Runs a small script on the script run-time of an emulated controller on 127.0.0.2 and prints its status
# while it runs. Run it inside a private loopback network:
#   ./cmake/netns-run.sh ./scripts/rtdemo.sh [script file] [seconds]
# BUILD_DIR names the build folder (default: build).
set -e
cd "$(dirname "$0")/.."
BIN="$(realpath "${BUILD_DIR:-build}")/bin"
SCRIPT=()
[ $# -gt 0 ] && SCRIPT=("$(realpath "$1")") && shift
cd "$BIN"
coproc EMU { exec ./controller-emulator --ip 127.0.0.2 --id ZIV20-EMU-01 --firmware 2.2.7; }
read -r ready <&"${EMU[0]}"
trap 'kill $EMU_PID 2>/dev/null; wait $EMU_PID 2>/dev/null' EXIT
./rt-run "${SCRIPT[@]}" "$@"
