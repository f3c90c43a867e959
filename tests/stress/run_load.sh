#!/usr/bin/env bash
# The full load run: builds the scripted library (build/load), then one Neko process makes a
# million rounds of calls (each of the sixteen primitives once a round, and two failing calls),
# printing its resident memory every tenth, and a shorter run under memcheck.
#   bash tests/stress/run_load.sh [rounds, default 1000000] [memcheck rounds, default 50000]
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
rounds=${1:-1000000}
memcheck_rounds=${2:-50000}
build=$PWD/build/load
cmake -S . -B "$build" -DVANTOREL_PLATFORM=scripted -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTOREL_NDLL_DIR="$build/ndll" >/dev/null
cmake --build "$build" -j"$(nproc)" --target vantorel neko_load_program >/dev/null
std=$(dirname "$(find /usr/lib /usr/local/lib -name std.ndll -path '*neko*' | head -1)")
bash tests/stress/load.sh flat "$build/tests/stress/Load.n" "$build/ndll/Linux64" "$std" "$rounds"
bash tests/stress/load.sh memcheck "$build/tests/stress/Load.n" "$build/ndll/Linux64" "$std" \
  "$memcheck_rounds"
