#!/bin/sh
# Runs the fuzz targets of the sanitizer build (./build-asan, see scripts/sanitize.sh) on their corpora in
# fuzz/corpus: each run first replays the whole corpus, then mutates for the time given. Every target runs
# in a network namespace of its own with only loopback, with its scratch files in a temporary folder.
# New inputs and any crash land in build-asan/fuzz-out/<target>; a crash fails the script.
#
# usage: scripts/fuzz.sh [-t SECONDS] [-j JOBS] [TARGET...]   every target (or those named), 10 s each
#        scripts/fuzz.sh -s                                   rewrites the seed corpora with fuzz-seeds
set -e
cd "$(dirname "$0")/.."
self=scripts/fuzz.sh
seconds=10
jobs=$(nproc)
one=""
seeds=""
while getopts t:j:1:s opt; do
    case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    1) one=$OPTARG ;; # one target, as the parallel runs below call it
    s) seeds=1 ;;
    *) sed -n 's/^# usage: /usage: /p; s/^#        /       /p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
bin=build-asan/bin

# One target: replay and mutate, then report executions and coverage from libFuzzer's final figures.
if [ -n "$one" ]; then
    out=build-asan/fuzz-out/$one
    mkdir -p "$out/new"
    scratch=$(mktemp -d)
    status=0
    limits=""
    # Targets that check what hostile input can make their host keep run under small memory limits.
    case $one in
    emulator_words) limits="-rss_limit_mb=256 -malloc_limit_mb=64" ;;
    esac
    # shellcheck disable=SC2086
    TMPDIR=$scratch cmake/netns-run.sh "$bin/fuzz_$one" $limits -max_total_time="$seconds" -timeout=30 \
        -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$out/" "$out/new" "fuzz/corpus/$one" \
        >"$out/log" 2>&1 || status=$?
    rm -rf "$scratch"
    if [ $status -ne 0 ]; then
        echo "fuzz_$one: FAILED (exit $status), log $out/log:"
        grep -E "ERROR|SUMMARY|Test unit written|^#[0-9]+[[:space:]]+(INITED|DONE)" "$out/log" | tail -n 8
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log")
    cov=$(grep -E "^#[0-9]+[[:space:]]+DONE" "$out/log" | sed 's/^.*DONE *//; s/ *lim:.*$//')
    echo "fuzz_$one: $runs runs, $cov"
    exit 0
fi

scripts/sanitize.sh --configure
cmake --build build-asan --target kv_fuzz -j "$jobs" >/dev/null
if [ -n "$seeds" ]; then
    exec cmake/netns-run.sh "$bin/fuzz-seeds" fuzz/corpus
fi
if [ $# -eq 0 ]; then
    set -- $(cd fuzz/corpus && ls)
fi
printf '%s\n' "$@" | xargs -P "$jobs" -I{} "$self" -t "$seconds" -1 {}
