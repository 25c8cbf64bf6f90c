#!/bin/bash
# The main job: Korvane's debug workbench on the built-in script simulator, beside an emulated controller
# on 127.0.0.2 (the simulation link still opens a controller). The suite is installed (`cmake --install`)
# into a fresh prefix inside the build folder, and Korvane runs from there on the PATH with a fresh user of
# its own (XDG folders inside the build folder): its app.cfg chooses the workbench and simulation mode, and
# a copy of the example project "multitask" in its project folder is opened at start. The emulator is
# stopped when Korvane exits.
# KORVANE_VIEW=1 opens the operator run view instead.
#
# Without a display Korvane runs under xvfb-run, or on Qt's offscreen platform when xvfb-run is missing;
# then nobody can close the window, so it is stopped after KORVANE_SECONDS (default 30). With a display it
# runs until its window is closed (or KORVANE_SECONDS, when set).
set -e
cd "$(dirname "$0")/.."
BUILD="${KORVANE_BUILD_DIR:-build}" # another build folder may be named for a try-out
[ -f "$BUILD/build.ninja" ] || ./scripts/build.sh
cmake --build "$BUILD" >/dev/null

# ---- a fresh installation inside the build folder ----
PREFIX="$(cd "$BUILD" && pwd)/main-job"
rm -rf "$PREFIX"
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
export PATH="$PREFIX/bin:$PATH"
SHARE="$PREFIX/share/korvane"
USERDIR="$PREFIX-user"
rm -rf "$USERDIR"
export XDG_CONFIG_HOME="$USERDIR/config" XDG_DATA_HOME="$USERDIR/data" XDG_CACHE_HOME="$USERDIR/cache"
APP="$XDG_DATA_HOME/korvane"
CFG="$XDG_CONFIG_HOME/korvane"
mkdir -p "$CFG" "$APP/project"
cp "$SHARE/config/app.cfg" "$CFG/app.cfg"
sed -i "s/^AutoEnterView=.*/AutoEnterView=${KORVANE_VIEW:-2}/" "$CFG/app.cfg"
cp -r "$SHARE/example/multitask" "$APP/project/"
chmod -R u+w "$APP/project"
printf '[AppConfig]\nLastProject=%s\n' "$APP/project/multitask/multitask.prj" > "$CFG/app.prm"

# ---- the emulated controller, in the background ----
coproc EMU { exec controller-emulator --ip 127.0.0.2 --id ZIV20-EMU-01 --firmware 2.2.7; }
read -r ready <&"${EMU[0]}"
echo "$ready"
trap 'kill $EMU_PID 2>/dev/null; wait $EMU_PID 2>/dev/null; echo "Emulator stopped; user folders: $USERDIR"' EXIT

# ---- Korvane ----
RUN=()
if [ -z "$DISPLAY" ]; then
    : "${KORVANE_SECONDS:=30}"
    if command -v xvfb-run >/dev/null 2>&1; then
        echo "No DISPLAY: Korvane runs on a virtual X display (xvfb-run) for $KORVANE_SECONDS s."
        RUN=(xvfb-run -a -s "-screen 0 1600x1000x24")
    else
        echo "No DISPLAY and no xvfb-run: Korvane runs on Qt's offscreen platform (nothing is shown)" \
             "for $KORVANE_SECONDS s."
        export QT_QPA_PLATFORM=offscreen
    fi
fi
[ -n "$KORVANE_SECONDS" ] && RUN=(timeout --signal=TERM "$KORVANE_SECONDS" "${RUN[@]}")
echo "Korvane: workbench, simulation run-time mode, user folders $USERDIR"
set +e
"${RUN[@]}" korvane
rc=$?
set -e
# Being stopped after KORVANE_SECONDS is the normal end of a run without a display.
[ "$rc" -eq 124 ] && [ -n "$KORVANE_SECONDS" ] && rc=0
exit "$rc"
