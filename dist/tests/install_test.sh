#!/bin/sh
# Installs the suite into empty prefixes in both layouts a distribution uses (lib/ and the multiarch
# lib/x86_64-linux-gnu/ of a package), checks where each file lands, builds a small C program against the
# libraries with pkg-config and with find_package, runs it, Korvane and every installed program, and checks
# that nothing was written under the prefix while they ran. The second layout comes from a configure-only
# folder that installs this build's files, so the test takes seconds.
# usage: install_test.sh <build folder> <folder of this script> <source folder>
set -eu
build="$1"
here="$2"
source="$3"
work="$build/install-test"
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }

check_layout() { # prefix libdir
    prefix="$1"
    libdir="$prefix/$2"
    share="$prefix/share/korvane"
    for f in config/app.cfg config/ui.cfg config/uiDef.dat config/muiDef.dat config/mui_s1Def.dat \
             config/mui_s2Def.dat template/main.sc template/syntax.tmp template/app_errcode.h Data/example.list \
             help/index.html help/library.html; do
        [ -s "$share/$f" ] || fail "share/korvane lacks $f"
    done
    while IFS=: read -r name shown; do
        [ -z "$name" ] && continue
        [ -s "$share/example/$name/$name.prj" ] || fail "example $name has no project file"
        [ -s "$share/example/$name/$name/config/mc.cfg" ] || fail "example $name has no controller configuration"
    done <"$share/Data/example.list"
    for p in korvane oltrane selvado controller-emulator; do
        [ -x "$prefix/bin/$p" ] || fail "no $p in bin"
        [ -s "$prefix/share/man/man1/$p.1" ] || fail "no manual page for $p"
    done
    for h in vyl_ziv20.h kv_scpt_itf.h kv_scpt_runtime.h; do
        [ -f "$prefix/include/$h" ] || fail "no public header $h"
    done
    for l in vyl_ziv20 kv_scpt_runtime kv_scpt_itf; do
        [ -f "$libdir/lib$l.so.2.3.0" ] && [ -L "$libdir/lib$l.so.2" ] && [ -L "$libdir/lib$l.so" ] ||
            fail "lib$l is not installed versioned in $libdir"
    done
    for l in kv_scpt_comm varno; do
        [ -f "$libdir/korvane/lib$l.so" ] || fail "lib$l is not in the private folder"
        [ ! -e "$libdir/lib$l.so" ] || fail "lib$l lies in the public folder"
    done
    [ -s "$prefix/share/applications/korvane.desktop" ] || fail "no desktop file"
    [ -s "$prefix/share/metainfo/org.korvane.Korvane.metainfo.xml" ] || fail "no AppStream file"
    [ -s "$prefix/share/icons/hicolor/scalable/apps/korvane.svg" ] || fail "no scalable icon"
    [ -s "$prefix/share/icons/hicolor/48x48/apps/korvane.png" ] || fail "no 48 pixel icon"
    [ -s "$prefix/share/doc/korvane/LICENSE" ] && [ -s "$prefix/share/doc/korvane/NOTICE" ] || fail "no licence"
    empty=$(find "$prefix" -type d -empty)
    [ -z "$empty" ] || fail "empty folders shipped: $empty"
    # The installed programs find the installed libraries, not the build's.
    [ "${3:-}" = files-only ] && return 0
    for lib in korvane/libkv_scpt_comm.so libvyl_ziv20.so.2; do
        loaded="$(ldd "$prefix/bin/korvane" | awk -v l="${lib##*/}" '$1 == l {print $3}')"
        [ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "$libdir/$lib")" ] ||
            fail "korvane loads ${lib##*/} from '$loaded', not from the installation"
    done
}

build_consumers() { # prefix libdir
    prefix="$1"
    libdir="$prefix/$2"
    out="$work/$(basename "$prefix")"
    flags="$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs vyl_ziv20 kv_scpt_itf kv_scpt_runtime)"
    # shellcheck disable=SC2086
    cc -o "$out-pc" "$here/consumer/consumer.c" $flags -Wl,-rpath,"$libdir" ||
        fail "pkg-config build ($flags)"
    cmake -S "$here/consumer" -B "$out-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
          -DCMAKE_BUILD_TYPE=Release >"$out-cmake.log" || { cat "$out-cmake.log"; fail "find_package"; }
    cmake --build "$out-cmake" >>"$out-cmake.log" || { cat "$out-cmake.log"; fail "build"; }
}

# Runs the consumers and Korvane with a fresh user; the prefix must not change meanwhile.
run_programs() { # prefix
    prefix="$1"
    out="$work/$(basename "$prefix")"
    user="$work/user-$(basename "$prefix")"
    mkdir -p "$user/home"
    chmod 700 "$user"
    before="$(cd "$prefix" && find . | sort)"
    (
        cd "$work"
        export HOME="$user/home" XDG_DATA_HOME="$user/data" XDG_CONFIG_HOME="$user/config" \
               XDG_CACHE_HOME="$user/cache" XDG_RUNTIME_DIR="$user" QT_QPA_PLATFORM=offscreen
        "$out-pc" >/dev/null || fail "the pkg-config build does not run"
        "$out-cmake/consumer" >/dev/null || fail "the find_package build does not run"
        "$prefix/bin/korvane" --version | grep -q "^korvane [0-9]" || fail "korvane --version"
        "$prefix/bin/controller-emulator" --help | grep -q "usage" || fail "controller-emulator --help"
        # Korvane runs until it is stopped; a few seconds take it past its start-up.
        timeout -s TERM 8 "$prefix/bin/korvane" >"$out-korvane.log" 2>&1 || [ $? = 124 ] ||
            { cat "$out-korvane.log"; fail "korvane did not start"; }
        [ -s "$user/config/korvane/app.cfg" ] || fail "korvane did not take the shipped settings as the user's"
        [ -d "$user/data/korvane/SmDisk" ] || fail "the simulated controller's disk is not in the user's folder"
    )
    after="$(cd "$prefix" && find . | sort)"
    [ "$before" = "$after" ] || fail "files appeared under the prefix at run time: $(echo "$after" | grep -vxF "$before")"
    [ ! -e "$work/SmDisk" ] || fail "a library made SmDisk beside the calling program"
}

# Layout 1: this build's own (lib/).
cmake --install "$build" --prefix "$work/plain" >"$work/install-plain.log"
check_layout "$work/plain" lib
build_consumers "$work/plain" lib
run_programs "$work/plain"

# Layout 2: a distribution's package (multiarch, /usr, no relocation), from a configure-only folder over this
# build's files, staged with DESTDIR as a package build stages it. Those files carry room for this build's own
# run paths only, so the installation drops them; the test gives each program the run path the package's
# build gives it (rebased into the staging folder) and runs every program with only the public library folder
# where the system would look, so a program that needs a private library it cannot find fails here.
deb="$work/deb"
debusr="$deb/usr"
multiarch=lib/x86_64-linux-gnu
cmake -S "$source" -B "$work/multiarch-build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF \
      -DKV_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=$multiarch -DKV_RELOCATABLE=OFF \
      -DKV_OUTPUT_DIR="$build/bin" -DKV_STAGE_DIR="$build" -DCMAKE_SKIP_INSTALL_RPATH=ON \
      >"$work/configure-multiarch.log" || { cat "$work/configure-multiarch.log"; fail "configure"; }
DESTDIR="$deb" cmake --install "$work/multiarch-build" >"$work/install-multiarch.log" ||
    { cat "$work/install-multiarch.log"; fail "install in the multiarch layout"; }
[ ! -e "$debusr/lib/pkgconfig" ] || fail "the multiarch layout installed into lib/"
check_layout "$debusr" $multiarch files-only
build_consumers "$debusr" $multiarch
runpaths="$work/multiarch-build/install-runpaths.txt"
[ -s "$runpaths" ] || fail "no run paths written for the installed programs"
while IFS='=' read -r program runpath; do
    [ -z "$program" ] && continue
    [ -x "$debusr/bin/$program" ] || fail "the run path list names $program, which is not installed"
    rebased=""
    if [ -n "$runpath" ]; then
        case "$runpath" in /usr/*) ;; *) fail "$program gets the run path '$runpath', not a folder of /usr" ;; esac
        rebased="$deb$runpath"
    fi
    patchelf --set-rpath "$rebased" "$debusr/bin/$program"
    for arg in --help --version; do
        out="$(cd "$work" && HOME="$work/user-multiarch" QT_QPA_PLATFORM=offscreen \
               LD_LIBRARY_PATH="$debusr/$multiarch" "$debusr/bin/$program" $arg 2>&1)" ||
            fail "$program $arg from the package layout: $out"
    done
done <"$runpaths"
[ "$(grep -c . "$runpaths")" -eq 4 ] || fail "the run path list does not name the four programs"
before="$(cd "$deb" && find . | sort)"
(
    export HOME="$work/user-multiarch" XDG_DATA_HOME="$work/user-multiarch/data"
    cd "$work"
    "$work/usr-pc" >/dev/null || fail "the pkg-config build does not run"
    "$work/usr-cmake/consumer" >/dev/null || fail "the find_package build does not run"
)
[ "$before" = "$(cd "$deb" && find . | sort)" ] || fail "files appeared under the package layout"
echo "both layouts install, build and run"
