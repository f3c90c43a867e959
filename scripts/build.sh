#!/usr/bin/env bash
# Builds the library into ndll/<bin>/vantorel-debug.ndll, installing what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/product -DVANTOREL_PLATFORM=gtk -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/product -j"$(nproc)"
ls -l ndll/*/vantorel-debug.ndll
