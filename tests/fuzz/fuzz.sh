#!/usr/bin/env bash
# Fuzzes the primitives for longer than the suite does: builds the libFuzzer target (clang, ASan,
# UBSan) in build/fuzz and runs it on every core from the checked-in seeds.
#   bash tests/fuzz/fuzz.sh [seconds, default 3600] [workers, default all cores]
# New inputs go to the corpus folder under build/fuzz/fuzz, findings to its artifacts folder; a
# finding is replayed with: build/fuzz/fuzz/primitives_fuzzer <file>
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
seconds=${1:-3600}
workers=${2:-$(nproc)}
cmake -S . -B build/fuzz -DVANTOREL_PLATFORM=scripted -DVANTOREL_SANITIZE=ON -DVANTOREL_FUZZ=ON \
  -DVANTOREL_NDLL_DIR="$PWD/build/fuzz/ndll" -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target primitives_fuzzer
root=$PWD
work=$root/build/fuzz/fuzz/work
mkdir -p "$work/corpus" "$work/artifacts"
cd "$work"
TMPDIR=$work exec ../primitives_fuzzer -fork="$workers" -max_total_time="$seconds" -timeout=20 \
  -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
  "$work/corpus" "$root/tests/fuzz/corpus"
