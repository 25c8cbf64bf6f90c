#!/bin/sh
# Checks that a shared library, with everything it loads, pulls in none of the named libraries.
# Usage: check-needed.sh LIBRARY NAME...
lib="$1"
shift
loaded=$(ldd "$lib") || { echo "cannot list what $lib loads"; exit 1; }
status=0
for name in "$@"; do
    if echo "$loaded" | grep -q "$name"; then
        echo "$lib loads $name:"
        echo "$loaded" | grep "$name"
        status=1
    fi
done
[ "$status" = 0 ] && echo "$lib loads $(echo "$loaded" | wc -l) libraries, none of: $*"
exit $status
