#!/bin/sh
# The desktop entry and the AppStream file as the desktop's own checkers read them. Skips (77) when a
# checker is missing: scripts/deps.sh test installs both.
# usage: desktop_test.sh <folder of the desktop files>
set -u
dir="$1"
for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed (./scripts/deps.sh test)"; exit 77; }
done
status=0
out=$(desktop-file-validate "$dir/korvane.desktop" 2>&1) || status=1
[ -n "$out" ] && { echo "$out"; status=1; } # hints count as failures too
appstreamcli validate --no-net "$dir/org.korvane.Korvane.metainfo.xml" || status=1
[ "$status" = 0 ] && echo "desktop entry and AppStream file are valid"
exit $status
