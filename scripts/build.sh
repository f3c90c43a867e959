#!/usr/bin/env bash
# Builds the library, installing what is missing first:
#   bash scripts/build.sh           ndll/<bin>/vantorel-debug.ndll for this machine (Linux64 here,
#                                   with the modules it loads: vantorel-glib.so, vantorel-gtk.so)
#   bash scripts/build.sh windows   ndll/Windows/ and ndll/Windows64/vantorel-debug.ndll, cross-built
#                                   with mingw-w64
#   bash scripts/build.sh mac       ndll/Mac64/ (x86-64 and arm64 in one file, with vantorel.hdll)
#                                   and ndll/MacArm64/vantorel-debug.ndll, cross-built with clang
#                                   and ld64.lld (mac/cross/); the i386 objects compiled
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
"")
    bash scripts/setup.sh build
    # Named on Linux, so that a build folder configured earlier for another backend is set right.
    platform=()
    [ "$(uname -s)" = Linux ] && platform=(-DVANTOREL_PLATFORM=gtk)
    # The library alone: the suites, and what they need, are scripts/test.sh's.
    cmake -S . -B build/product "${platform[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBUILD_TESTING=OFF >/dev/null
    cmake --build build/product -j"$(nproc)"
    ;;
windows)
    bash scripts/setup.sh build windows
    for arch in i686 x86_64; do
        cmake -S . -B "build/windows-$arch" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-$arch.cmake" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
        cmake --build "build/windows-$arch" -j"$(nproc)"
    done
    ;;
mac)
    bash scripts/setup.sh mac
    cmake -S mac/cross -B build/mac >/dev/null
    cmake --build build/mac -j"$(nproc)"
    ;;
*)
    echo "usage: build.sh [windows | mac]" >&2
    exit 2
    ;;
esac
ls -l ndll/*/vantorel-*
