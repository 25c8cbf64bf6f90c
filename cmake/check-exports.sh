#!/bin/sh
# Checks that a shared library exports symbols and that every one of them starts with an allowed prefix.
# Usage: check-exports.sh LIBRARY PREFIX...
lib="$1"
shift
symbols=$(nm -D --defined-only "$lib" | awk 'NF >= 3 {print $3}') || { echo "cannot read $lib"; exit 1; }
[ -n "$symbols" ] || { echo "$lib exports nothing"; exit 1; }
status=0
for s in $symbols; do
    ok=0
    for p in "$@"; do
        case "$s" in "$p"*) ok=1 ;; esac
    done
    [ "$ok" = 1 ] || { echo "unexpected export: $s"; status=1; }
done
[ "$status" = 0 ] && echo "$(echo "$symbols" | wc -l) exports, all with an allowed prefix ($*)"
exit $status
