#!/bin/sh
# Installs the suite into an empty prefix inside the build folder, checks the application folder and the
# library files, and builds a small C program against the libraries with pkg-config and with find_package.
# usage: install_test.sh <build folder> <folder of this script>
set -eu
build="$1"
here="$2"
work="$build/install-test"
prefix="$work/prefix"
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

fail() { echo "FAIL: $*"; exit 1; }
app="$prefix/lib/korvane"
for f in korvane oltrane Selvado/selvado config/app.cfg config/ui.cfg config/uiDef.dat config/muiDef.dat \
         config/mui_s1Def.dat config/mui_s2Def.dat template/main.sc template/syntax.tmp template/app_errcode.h \
         Data/example.list help/index.html help/library.html; do
    [ -s "$app/$f" ] || fail "application folder lacks $f"
done
for d in temp SmDisk project config/extlib; do
    [ -d "$app/$d" ] || fail "application folder lacks the folder $d"
done
while IFS=: read -r name shown; do
    [ -z "$name" ] && continue
    [ -s "$app/example/$name/$name.prj" ] || fail "example $name has no project file"
    [ -s "$app/example/$name/$name/config/mc.cfg" ] || fail "example $name has no controller configuration"
done <"$app/Data/example.list"
[ -x "$prefix/bin/korvane" ] || fail "no launcher in bin"
[ -x "$prefix/bin/controller-emulator" ] || fail "no emulator in bin"
for h in vyl_ziv20.h kv_scpt_itf.h kv_scpt_runtime.h; do
    [ -f "$prefix/include/$h" ] || fail "no public header $h"
done
# The installed programs find the installed libraries, not the build's.
ldd "$app/korvane" | grep -q "=> $prefix/.*libkv_scpt_comm.so" || fail "korvane does not load the installed libraries"

# pkg-config
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
flags="$(pkg-config --cflags --libs vyl_ziv20 kv_scpt_itf kv_scpt_runtime)"
# shellcheck disable=SC2086
cc -o "$work/consumer-pc" "$here/consumer/consumer.c" $flags -Wl,-rpath,"$prefix/lib"
"$work/consumer-pc" || fail "the pkg-config build does not run"

# find_package
cmake -S "$here/consumer" -B "$work/consumer-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_BUILD_TYPE=Release >"$work/consumer-cmake.log" || { cat "$work/consumer-cmake.log"; fail "find_package"; }
cmake --build "$work/consumer-cmake" >>"$work/consumer-cmake.log" || { cat "$work/consumer-cmake.log"; fail "build"; }
"$work/consumer-cmake/consumer" || fail "the find_package build does not run"
