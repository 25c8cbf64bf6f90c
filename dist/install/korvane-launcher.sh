#!/bin/sh
# Starts Korvane from its installed application folder. Korvane keeps its settings, layouts, projects and the
# simulated controller's disk inside that folder; when the folder cannot be written (a system-wide
# installation), the user gets an application folder of their own: the programs and shipped files are
# refreshed there at each start, the settings are copied only when missing.
set -e
here="$(cd "$(dirname "$(readlink -f "$0")")" && pwd)"
app="$here/@KV_APP_REL@"
libs="$here/@KV_LIB_REL@"
if [ -w "$app" ]; then
    exec "$app/korvane" "$@"
fi
user="${XDG_DATA_HOME:-$HOME/.local/share}/korvane"
mkdir -p "$user/Selvado" "$user/config"
for f in korvane oltrane Selvado/selvado; do
    [ -e "$app/$f" ] && cp -p "$app/$f" "$user/$f"
done
for d in template Data example help; do
    [ -d "$app/$d" ] && cp -rp "$app/$d" "$user/"
done
cp -rpn "$app/config/." "$user/config/"
LD_LIBRARY_PATH="$libs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LD_LIBRARY_PATH
exec "$user/korvane" "$@"
