#!/usr/bin/env bash
# Installs, with apt-get, whatever this Debian 12 machine lacks of the groups of packages named,
# or of every group the suite takes when none is named. Each command asks for the groups it needs:
#   build     the library for Linux (scripts/build.sh)
#   demo      compiling the demo to Neko and running it, headless or not (scripts/run.sh)
#   windows   cross-building the Windows libraries (scripts/build.sh windows)
#   mac       cross-building the Mac libraries (scripts/build.sh mac) and reading them
#   m32       building for 32-bit x86
#   zip       making and unpacking the haxelib zip (scripts/package.sh)
#   test      the rest of what the suites use: other compilers and checkers, GNUstep, Wine, the
#             tools that witness the services (scripts/test.sh takes every group above)
#   clean-room making a bare Debian 12 root to run the two commands in (scripts/clean-room.sh)
#
# Usage: setup.sh [group ...]
set -euo pipefail

declare -A groups=(
  [build]="cmake make gcc g++ libgtk-3-dev libxcb1-dev"
  [demo]="neko haxe xvfb xdotool imagemagick dbus-x11"
  [windows]="g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64"
  [mac]="cmake make clang lld llvm python3 python3-yaml"
  [m32]="gcc-multilib g++-multilib"
  [zip]="zip unzip"
  [test]="clang clang-format libclang-rt-14-dev googletest libgtest-dev valgrind binutils neko-dev
          gobjc gnustep-make libgnustep-base-dev libgnustep-gui-dev gnustep-back0.29 libx11-dev
          x11-utils x11-xserver-utils xclip procps zenity at-spi2-core wine wine64 wine32:i386 lld
          weston xwayland wl-clipboard wayland-utils xdg-desktop-portal xdg-desktop-portal-gtk
          xdg-utils"
  [clean-room]="mmdebstrap"
)

wanted=("$@")
[ "${#wanted[@]}" -gt 0 ] || wanted=(build demo windows mac m32 zip test)
packages=()
for group in "${wanted[@]}"; do
  [ -n "${groups[$group]:-}" ] || { sed -n '2,/^set -euo/p' "$0" | sed '$d;s/^# \{0,1\}//' >&2; exit 2; }
  # shellcheck disable=SC2206 # package names, split at white space
  packages+=(${groups[$group]})
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# Wine's 32-bit half comes from the i386 architecture.
if printf '%s\n' "${packages[@]}" | grep -q ':i386$' &&
   ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  # A fresh machine may be installing its own updates: wait for apt's lock, within a bound.
  apt_get=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
  "${apt_get[@]}" update -qq
  "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
