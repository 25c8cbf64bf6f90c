#!/bin/bash
# The main job: Korvane's debug workbench on the built-in script simulator, beside an emulated controller
# on 127.0.0.2 (the simulation link still opens a controller). Korvane gets a fresh application folder of
# its own: config/app.cfg chooses the workbench and simulation mode, and a small demo project is opened at
# start. The emulator is stopped when Korvane exits. KORVANE_VIEW=1 opens the operator run view instead.
#
# Without a display Korvane runs under xvfb-run, or on Qt's offscreen platform when xvfb-run is missing;
# then nobody can close the window, so it is stopped after KORVANE_SECONDS (default 30). With a display it
# runs until its window is closed (or KORVANE_SECONDS, when set).
set -e
cd "$(dirname "$0")/.."
BUILD="${KORVANE_BUILD_DIR:-build}" # another build folder may be named for a try-out
[ -x "$BUILD/bin/korvane" ] && [ -x "$BUILD/bin/controller-emulator" ] || ./scripts/build.sh
BIN="$(cd "$BUILD/bin" && pwd)"

# ---- a fresh application folder: the program's folder is the application folder ----
APP="$(mktemp -d "${TMPDIR:-/tmp}/korvane-app.XXXXXX")"
cp "$BIN/korvane" "$APP/"
mkdir -p "$APP/config/extlib" "$APP/temp" "$APP/SmDisk" "$APP/project" "$APP/template" "$APP/Selvado"
[ -x "$BIN/oltrane" ] && cp "$BIN/oltrane" "$APP/"
[ -x "$BIN/selvado" ] && cp "$BIN/selvado" "$APP/Selvado/"
cat > "$APP/config/app.cfg" <<CFG
[AppConfig]
AutoEnterView=${KORVANE_VIEW:-2}
RuntimeMode=1
DevCommTimeOut=100
DevCommRetries=2
CFG

# Appearance as an installation ships it: the editor keeps its built-in olive paper (on which the
# script's numbers and strings can hardly be read) until these units are set; the appearance dialog
# ("用户自定义...") changes them.
ui_unit() { printf '  <UNIT_INDEX%s>\n    <UNIT_NAME>%s</UNIT_NAME>\n    <UNIT_GROUP>1</UNIT_GROUP>\n    <UNIT_TYPE>%s</UNIT_TYPE>\n    <UNIT_VALUE>%s</UNIT_VALUE>\n  </UNIT_INDEX%s>\n' "$1" "$2" "$3" "$4" "$1"; }
{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<UICONFIG>'
    ui_unit 1 "代码编辑器背景颜色" 1 "255,255,255,255"
    ui_unit 2 "代码编辑器Caret颜色" 1 "0,0,0,255"
    ui_unit 3 "代码编辑器当前行颜色" 1 "232,240,255,255"
    ui_unit 4 "代码编辑器Margin颜色" 1 "228,228,228,255"
    ui_unit 5 "代码编辑器字体" 2 "DejaVu Sans Mono,11,-1,5,50,0,0,0,0,0"
    echo '</UICONFIG>'
} > "$APP/config/ui.cfg"

# The template that "新建工程" copies as a new project's first source.
cat > "$APP/template/main.sc" <<'SRC'
// Task 1 starts here.
function Task1_Main()
end
SRC

# A demo project: one source with a counting task, the default task table, the default controller
# configuration (mc.cfg, packed below), remembered as the last project so the workbench opens it.
DEMO="$APP/project/demo"
mkdir -p "$DEMO/config"
cat > "$DEMO/main.sc" <<'SRC'
// Demo: task 1 counts; Label changes every 50000 counts (add Count and Label to the watch view).
Count = 0
Label = "start"

function Task1_Main()
  while true do
    Count = Count + 1
    if Count % 50000 == 0 then
      Label = "tick " .. Count
    end
  end
end
SRC
{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<PrjInfo>'
    echo '    <SysVer>100</SysVer>'
    echo '    <PrjVer>100</PrjVer>'
    echo '    <PrjDesc>Korvane demo</PrjDesc>'
    echo '    <PrjAuthor>main job</PrjAuthor>'
    echo '    <SOR1>main.sc</SOR1>'
    for i in $(seq 1 24); do
        echo "    <TASK$i><TASK_Index>$((i - 1))</TASK_Index><TASK_Prio>5</TASK_Prio><TASK_Type>0</TASK_Type>"
        echo "        <TASK_Prm>0</TASK_Prm><TASK_Prm2>0</TASK_Prm2></TASK$i>"
    done
    echo '</PrjInfo>'
} > "$APP/project/demo.prj"
echo 'H4sICHeRHWsCA21jLmNmZwBjYBgFtADs2ASzfjiA6Y7DENqhH04XkKgeRZ2DjBtDgLM7GCOLgfC//24QATYcLv3lwsBQ5QKhcQNGOtvHRGf7mOlsHwud7WOls31sdLaPnc72cdDZPk4628dFZ/u46WwfD53t46WzfXx0to+fzvaFzmVgAADJjTlevAgAAA==' |
    base64 -d | gunzip > "$DEMO/config/mc.cfg"
printf '[AppConfig]\nLastProject=%s\n' "$APP/project/demo.prj" > "$APP/config/app.prm"

# ---- the emulated controller, in the background ----
coproc EMU { exec "$BIN/controller-emulator" --ip 127.0.0.2 --id ZIV20-EMU-01 --version 2.2.7; }
read -r ready <&"${EMU[0]}"
echo "$ready"
trap 'kill $EMU_PID 2>/dev/null; wait $EMU_PID 2>/dev/null; echo "Emulator stopped; application folder: $APP"' EXIT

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
echo "Korvane: workbench, simulation run-time mode, application folder $APP"
set +e
"${RUN[@]}" "$APP/korvane"
rc=$?
set -e
# Being stopped after KORVANE_SECONDS is the normal end of a run without a display.
[ "$rc" -eq 124 ] && [ -n "$KORVANE_SECONDS" ] && rc=0
exit "$rc"
