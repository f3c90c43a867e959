#!/usr/bin/env bash
# Installs, with apt-get, whatever this Debian 12 machine lacks to build and test the library.
set -euo pipefail

packages=(
  cmake make gcc g++ clang clang-format libclang-rt-14-dev googletest libgtest-dev
  gcc-multilib g++-multilib valgrind binutils
  neko neko-dev haxe
  gobjc gnustep-make libgnustep-base-dev libgnustep-gui-dev gnustep-back0.29
  xvfb xdotool x11-utils imagemagick xclip procps
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
