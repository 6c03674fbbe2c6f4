#!/usr/bin/env bash
# Installs the Debian package with apt-get, plays the demo from the PATH with the checkout hidden,
# removes the package and checks that nothing but the player's data folder is left. Changes the
# system, so it runs only as root, one at a time on a machine (a lock in /run/lock), and leaves no
# package of its own installed, whatever happens. Prints "package check: passed" at the end.
#   check-deb.sh PACKAGE.deb [CHECKOUT]
set -euo pipefail
deb=$(realpath "$1")
checkout=$(realpath "${2:-$(dirname "$0")/..}")
here=$(cd "$(dirname "$0")" && pwd)
name=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)

if [ "$(id -u)" -ne 0 ]; then
  echo "package check: skipped (installing a package needs root); built $deb"
  exit 0
fi

exec 9>/run/lock/keyrush-package-check.lock
flock 9
marker=/var/lib/keyrush-package-check/installed
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"; }

# A package this check installed and could not remove (the run was killed) goes first; one the
# machine's owner installed is theirs, and the check stops rather than touch it.
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "ok installed"; then
  if [ -e "$marker" ]; then
    apt_get purge "$name" >/dev/null
  else
    echo "package check: $name is installed already, not by this check; remove it first" >&2
    exit 1
  fi
fi

home=$(mktemp -d /tmp/keyrush-package-home.XXXXXX)
cleanup() {
  if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "ok installed"; then apt_get purge "$name" >/dev/null || true; fi
  rm -f "$marker"
  rmdir "$(dirname "$marker")" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

mkdir -p "$(dirname "$marker")"
touch "$marker"
apt_get install --no-install-recommends "$deb" >/dev/null
files=$(dpkg -L "$name")

program=$(env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin sh -c 'command -v keyrush' || true)
[ "$program" = /usr/bin/keyrush ] || { echo "package check: keyrush on the PATH is '$program'" >&2; exit 1; }
got=$(keyrush --version)
[ "$got" = "keyrush ${version%%-*}" ] || { echo "package check: keyrush --version printed '$got' for package $version" >&2; exit 1; }

# A player's session: their own home, the checkout out of reach, the program from the PATH.
out=$(env -i HOME="$home" PATH=/usr/bin:/bin "$here/without-checkout.sh" "$checkout" timeout 300 keyrush --headless --demo 2>&1) || {
  echo "package check: the installed game's demo failed:" >&2; echo "$out" >&2; exit 1; }
case "$out" in
  *"SKIP:"*) echo "package check: $out" >&2; exit 1 ;;
  *"by autoplay"*) ;;
  *) echo "package check: the demo played no song:" >&2; echo "$out" >&2; exit 1 ;;
esac
data="$home/.local/share/keyrush"
[ -d "$data" ] || { echo "package check: the game made no data folder at $data" >&2; exit 1; }

apt_get purge "$name" >/dev/null
rm -f "$marker"
left=""
while IFS= read -r f; do
  if [ -e "$f" ] && [ ! -d "$f" ]; then left+="$f"$'\n'; fi
done <<<"$files"
[ -e /usr/share/keyrush ] && left+="/usr/share/keyrush"$'\n'
[ -z "$left" ] || { echo "package check: removing the package left:" >&2; echo "$left" >&2; exit 1; }
[ -d "$data" ] || { echo "package check: removing the package took the player's data folder" >&2; exit 1; }
echo "package check: passed ($name $version installed, played the demo from the PATH, removed; $data kept)"
