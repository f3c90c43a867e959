#!/usr/bin/env bash
# Builds the library into ndll/<bin>/vantorel-debug.ndll, installing what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Named on Linux, so that a build folder configured earlier for another backend is set right.
platform=()
[ "$(uname -s)" = Linux ] && platform=(-DVANTOREL_PLATFORM=gtk)
cmake -S . -B build/product "${platform[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/product -j"$(nproc)"
ls -l ndll/*/vantorel-debug.ndll
