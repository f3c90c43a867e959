# bench_build <folder> <cmake option...>: configures and builds a benchmark build of the checkout
# (the current folder) in folder, optimised with debug information, its ndll/ inside it.
# Sourced by the benchmark scripts.
bench_build() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -DVANTOREL_BENCH=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTOREL_NDLL_DIR="$folder/ndll" "$@" >/dev/null
  cmake --build "$folder" -j"$(nproc)" >/dev/null
}
