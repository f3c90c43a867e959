#!/usr/bin/env bash
# Makes build/vantorel-<version>.zip, the haxelib package users install with
# `haxelib install vantorel-<version>.zip`. It holds haxelib.json, the typed API (haxe/), the
# README, the licence, the release notes, the guides (docs/), the library built for every system
# this machine can build it for (ndll/<bin>/vantorel-debug.ndll, with the modules the Linux one
# loads beside it: vantorel-glib.so and vantorel-gtk.so, and vantorel.hdll for HashLink on
# 64-bit Linux and Windows and on Intel Macs; the Mac ones cross-built, never run here) and the
# test backend, the same libraries built on the scripted
# backend, scripted/ (test-backend/<bin>/). The version is haxelib.json's.
#
# Each library is built alone (no tests) in its own folder under build/package/, in release
# form, stripped, with this checkout's path mapped away, so that nothing in the zip depends on
# the machine that made it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh build demo windows mac m32 zip

version=$(haxe -cp scripts --run HaxelibField haxelib.json version)
work=build/package
stage=$work/stage
zip=build/vantorel-$version.zip
jobs=$(nproc)
mkdir -p "$work"
rm -rf "$stage" "$zip"
mkdir -p "$stage"

# build <name> <folder in the zip> <compiler flag or ""> <cmake options...>: builds the library
# in build/package/<name> and copies it to <folder in the zip>/<bin>/.
build() {
    local name=$1 folder=$2 arch=$3
    shift 3
    local out=$work/$name
    local flags="$arch -ffile-prefix-map=$root=."
    echo "package: building $folder for $name"
    if ! cmake -S . -B "$out" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release \
        -DVANTOREL_NDLL_DIR="$root/$out/ndll" -DCMAKE_C_FLAGS="$flags" \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_OBJC_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS_RELEASE=-s \
        "$@" >"$out.log" 2>&1 || ! cmake --build "$out" -j"$jobs" >>"$out.log" 2>&1; then
        tail -30 "$out.log"
        echo "package: the $name build failed (log: $out.log)"
        exit 1
    fi
    local built=("$out"/ndll/*/vantorel-debug.ndll)
    [ "${#built[@]}" -eq 1 ] && [ -f "${built[0]}" ] ||
        { echo "package: the $name build made ${#built[@]} libraries, not one"; exit 1; }
    local bin modules
    bin=$(basename "$(dirname "${built[0]}")")
    mkdir -p "$stage/$folder/$bin"
    # The modules a library loads from its own folder (the GTK product's vantorel-*.so) go with it.
    modules=$(find "$(dirname "${built[0]}")" -maxdepth 1 -name 'vantorel-*.so')
    cp "${built[0]}" $modules "$stage/$folder/$bin/"
    # The HashLink library beside it, for the 64-bit systems (hl is a 64-bit VM).
    if [ "$bin" = Linux64 ] || [ "$bin" = Windows64 ]; then
        cp "$out/ndll/$bin/vantorel.hdll" "$stage/$folder/$bin/"
    fi
}

build product ndll "" -DVANTOREL_PLATFORM=gtk
build scripted test-backend "" -DVANTOREL_PLATFORM=scripted
build scripted-m32 test-backend -m32 -DVANTOREL_PLATFORM=scripted -DVANTOREL_M32=ON
# Windows, cross-built with mingw-w64: ndll/Windows/ (32-bit x86) and ndll/Windows64/.
for arch in i686 x86_64; do
    toolchain=-DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-$arch.cmake
    build "windows-$arch" ndll "" "$toolchain" -DVANTOREL_PLATFORM=windows
    build "scripted-windows-$arch" test-backend "" "$toolchain" -DVANTOREL_PLATFORM=scripted
done

# The Mac, cross-built with clang and ld64.lld (mac/cross/): ndll/Mac64/ (x86-64 and arm64 in one
# file, with the x86-64 vantorel.hdll) and ndll/MacArm64/. Each architecture's build takes these
# flags from the environment; its debug map, which names the objects' paths, is left out.
echo "package: building ndll for the Mac"
mac=$work/mac
if ! env CFLAGS="-ffile-prefix-map=$root=." CXXFLAGS="-ffile-prefix-map=$root=." \
    OBJCFLAGS="-ffile-prefix-map=$root=." LDFLAGS=-Wl,-S \
    bash -c 'cmake -S mac/cross -B "$1" -DVANTOREL_NDLL_DIR="$2" &&
             cmake --build "$1" -j"$3"' mac "$mac" "$root/$mac/ndll" "$jobs" >"$mac.log" 2>&1; then
    tail -30 "$mac.log"
    echo "package: the Mac build failed (log: $mac.log)"
    exit 1
fi
cp -R "$mac/ndll/Mac64" "$mac/ndll/MacArm64" "$stage/ndll/"

cp haxelib.json README.md LICENSE.txt CHANGES.md "$stage/"
mkdir -p "$stage/docs"
cp docs/*.md "$stage/docs/"
cp -r haxe "$stage/haxe"

# Files only, in a fixed order, without the build machine's owners and permissions beyond Unix's.
(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | zip -q -X -D "$root/$zip" -@)

echo "package: $zip, $(stat -c %s "$zip") bytes:"
unzip -l "$zip" | sed -n '4,$p'
cat <<'NOTE'
package: not built on this machine: Mac, for 32-bit x86 (no linker here links i386; a Mac
  whose SDK still has i386 links it); the Linux (32-bit x86) product (no 32-bit GTK 3 or GNUstep
  libraries here); LinuxArm64 (no cross toolchain here). Mac64 and MacArm64 are cross-built
  here and never run here.
NOTE
