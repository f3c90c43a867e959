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

# bench_gtk_session: builds the GTK library for the benchmarks in $root/build/bench-gtk (build),
# finds Neko's standard library (std), and starts a private GTK session (session) in a new work
# folder (work), both ended at exit; the session's environment is then the script's.
bench_gtk_session() {
  build=$root/build/bench-gtk
  bench_build "$build" -DVANTOREL_PLATFORM=gtk
  std=$(dirname "$(find /usr/lib /usr/local/lib -name std.ndll -path '*neko*' | head -1)")
  work=$(mktemp -d)
  session=$work/session
  trap 'bash scripts/headless/session.sh gtk stop "$session" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  bash scripts/headless/session.sh gtk start "$session" >/dev/null
  # shellcheck disable=SC1091
  . "$session/env"
}
