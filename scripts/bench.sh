#!/bin/sh
# Builds and runs every benchmark program inside a private loopback network and prints one table: each
# measure, our median, the reference's median, their ratio (median of the pairs, and its spread) and the
# goal. Each program's whole output is kept in build/bench-logs/. Arguments name programs to run (for
# example: ./scripts/bench.sh planner_bench); none runs them all.
set -e
cd "$(dirname "$0")/.."
./scripts/build.sh -DKV_BUILD_BENCH=ON >/dev/null
mkdir -p build/bench-logs
rows=build/bench-logs/rows.txt
: >"$rows"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
programs=$*
[ -n "$programs" ] || programs=$(cd build/bin && ls -- *_bench)
for p in $programs; do
    log=build/bench-logs/$p.log
    echo "running $p ..."
    if ! ./cmake/netns-run.sh "build/bin/$p" >"$log" 2>&1; then
        echo "@row|$p failed (see $log)|-|-|-|-|-|MISSED" >>"$rows"
    fi
    grep '^@row|' "$log" >>"$rows" || true
done
model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "machine: ${model:-unknown processor}, $(nproc) processors, load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
awk -F'|' '
    { for (i = 2; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } }
    END {
        split("|measure|ours|reference|ratio|spread|goal|verdict", head, "|")
        for (i = 2; i <= 8; ++i) if (length(head[i]) > w[i]) w[i] = length(head[i])
        for (i = 2; i <= 8; ++i) printf "%-*s  ", w[i], head[i]; printf "\n"
        for (i = 2; i <= 8; ++i) { s = ""; for (k = 0; k < w[i]; ++k) s = s "-"; printf "%s  ", s } printf "\n"
        for (r = 1; r <= NR; ++r) { for (i = 2; i <= 8; ++i) printf "%-*s  ", w[i], cell[r, i]; printf "\n" }
    }' "$rows"
! grep -q '|MISSED$' "$rows"
