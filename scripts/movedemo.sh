#!/bin/bash
# Moves one axis of an emulated controller on 127.0.0.2 and prints its position while it runs. Run it
# inside a private loopback network: ./cmake/netns-run.sh ./scripts/movedemo.sh [axis] [target] [velocity]
set -e
cd "$(dirname "$0")/../build/bin"
coproc EMU { exec ./controller-emulator --ip 127.0.0.2 --id ZIV20-EMU-01 --firmware 2.2.7; }
read -r ready <&"${EMU[0]}"
trap 'kill $EMU_PID 2>/dev/null; wait $EMU_PID 2>/dev/null' EXIT
./vyl-move "$@"
