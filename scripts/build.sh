#!/usr/bin/env bash
# Builds the library, installing what is missing first:
#   bash scripts/build.sh           ndll/<bin>/vantorel-debug.ndll for this machine (Linux64 here)
#   bash scripts/build.sh windows   ndll/Windows/ and ndll/Windows64/vantorel-debug.ndll, cross-built
#                                   with mingw-w64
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
*)
    echo "usage: build.sh [windows]" >&2
    exit 2
    ;;
esac
ls -l ndll/*/vantorel-debug.ndll
