#!/usr/bin/env bash
# Runs a command where DIR (the checkout) is an empty folder, in a mount namespace of its own, so
# the command cannot read anything from it. Needs root or unprivileged user namespaces; where
# neither is allowed it prints "SKIP: no mount namespace" and exits 0 without running the command.
#   without-checkout.sh DIR COMMAND [ARG...]
set -u
dir=$1
shift
inner='mount -t tmpfs -o size=1m,mode=0755 keyrush-hidden "$0" && cd / && exec "$@"'
if unshare -m true 2>/dev/null; then exec unshare -m sh -c "$inner" "$dir" "$@"; fi
if unshare -rm true 2>/dev/null; then exec unshare -rm sh -c "$inner" "$dir" "$@"; fi
echo "SKIP: no mount namespace to hide $dir in"
exit 0
