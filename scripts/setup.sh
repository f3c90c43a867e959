#!/usr/bin/env bash
# Installs, with apt-get, whatever this Debian 12 machine lacks to build and test the library.
set -euo pipefail

packages=(
  cmake make gcc g++ clang clang-format libclang-rt-14-dev googletest libgtest-dev
  gcc-multilib g++-multilib valgrind binutils
  neko neko-dev haxe
  gobjc gnustep-make libgnustep-base-dev libgnustep-gui-dev gnustep-back0.29
  libx11-dev xvfb xdotool x11-utils imagemagick xclip procps
  libgtk-3-dev libxcb1-dev zenity dbus-x11 at-spi2-core
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64 wine wine64 wine32:i386 lld
  zip unzip
)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# Wine's 32-bit half comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
