#!/bin/sh
# Checks that a shared library exports symbols, that every one of them starts with an allowed prefix and
# that each carries the library's named version node.
# Usage: check-exports.sh LIBRARY PREFIX...
lib="$1"
shift
table=$(nm -D --defined-only --with-symbol-versions "$lib") || { echo "cannot read $lib"; exit 1; }
# The version node itself shows as an absolute symbol; it is not an export.
symbols=$(echo "$table" | awk 'NF >= 3 && $2 != "A" {print $3}')
[ -n "$symbols" ] || { echo "$lib exports nothing"; exit 1; }
status=0
for s in $symbols; do
    case "$s" in
        *@@?*) ;;
        *) echo "export without a version node: $s"; status=1 ;;
    esac
    name="${s%%@*}"
    ok=0
    for p in "$@"; do
        case "$name" in "$p"*) ok=1 ;; esac
    done
    [ "$ok" = 1 ] || { echo "unexpected export: $name"; status=1; }
done
[ "$status" = 0 ] && echo "$(echo "$symbols" | wc -l) exports, all versioned and with an allowed prefix ($*)"
exit $status
