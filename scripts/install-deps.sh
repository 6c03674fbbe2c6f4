#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Quiet when everything is present; runs apt-get update once before installing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev libx11-dev
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev
  libprotobuf-dev protobuf-compiler
  libboost1.81-dev libhiredis-dev redis-server
  libgtest-dev libgmock-dev libbenchmark-dev libportsmf-dev
  libfluidsynth-dev timgm6mb-soundfont libvorbis-dev libogg-dev libpulse-dev pulseaudio pulseaudio-utils
  libsoundtouch-dev libmpg123-dev
  fonts-dejavu-core
  iproute2 util-linux
  xvfb openbox x11-utils xdotool
  desktop-file-utils appstream dpkg-dev fakeroot file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
