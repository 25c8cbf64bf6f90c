#!/bin/bash
# A few command-log lines against an emulated controller on 127.0.0.2. Run it inside a private loopback
# network: ./cmake/netns-run.sh ./scripts/logdemo.sh [log file]
set -e
[ $# -gt 0 ] && set -- "$(realpath -m "$1")" # the log file stays where the caller named it
cd "$(dirname "$0")/.."
[ -x build/bin/vyl-logdemo ] && [ -x build/bin/controller-emulator ] || ./scripts/build.sh
cd build/bin
coproc EMU { exec ./controller-emulator --ip 127.0.0.2 --id ZIV20-EMU-01 --firmware 2.2.7; }
read -r ready <&"${EMU[0]}"
trap 'kill $EMU_PID 2>/dev/null; wait $EMU_PID 2>/dev/null' EXIT
./vyl-logdemo "$@"
