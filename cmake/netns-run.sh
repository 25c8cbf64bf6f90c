#!/bin/sh
# Runs a command in a network namespace of its own with only the loopback network up, so that tests
# and demos can use the controller ports freely and never reach a real network. Falls back to the
# loopback adapter alone when namespaces are not available.
export VYL_NETIF=lo
if [ -z "$KV_IN_NETNS" ] && unshare --net true 2>/dev/null; then
    export KV_IN_NETNS=1
    exec unshare --net sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec "$@"
