#!/bin/sh
# Runs a command in a mount namespace and a network namespace of its own: the tests mount small tmpfs file
# systems there (a full disk, a read-only folder) that nobody else sees and that vanish with the process,
# and reach the emulated controllers on loopback only. Where namespaces are not available the command runs
# as it is, and the tests that need them say so and skip.
export VYL_NETIF=lo
if [ -z "$KV_IN_MOUNTNS" ] && unshare --mount --net true 2>/dev/null; then
    export KV_IN_MOUNTNS=1 KV_IN_NETNS=1
    exec unshare --mount --propagation private --net sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec "$@"
