#!/usr/bin/env bash
# Runs a command where the network has only loopback, so nothing it starts can reach another
# machine. Needs a new network namespace (root, or unprivileged user namespaces); where neither
# is allowed it says so and runs the command with the machine's own network.
set -u
inner='ip link set lo up && exec "$@"'
if unshare -n true 2>/dev/null; then exec unshare -n sh -c "$inner" sh "$@"; fi
if unshare -rn true 2>/dev/null; then exec unshare -rn sh -c "$inner" sh "$@"; fi
echo "loopback-only: cannot make a network namespace here; running with this machine's network" >&2
exec "$@"
