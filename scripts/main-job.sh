#!/bin/bash
# The main job: an emulated controller on 127.0.0.2, found and opened through the library.
set -e
cd "$(dirname "$0")/.."
[ -x build/bin/vyl-probe ] && [ -x build/bin/controller-emulator ] || ./scripts/build.sh
cd build/bin
coproc EMU { exec ./controller-emulator --ip 127.0.0.2 --id ZIV20-EMU-01 --version 2.2.7; }
read -r ready <&"${EMU[0]}"
echo "$ready"
trap 'kill $EMU_PID 2>/dev/null; wait $EMU_PID 2>/dev/null' EXIT
./vyl-probe
