#!/usr/bin/env bash
# The benchmarks of the HashLink hdll: one call of each typed native that returns at once (and of
# a short clipboard text) against the raw native of tests/bench/raw_hashlink.c doing the same
# work on the same platform, the scripted one and then the GTK product's without a display; and
# what loading the GTK product's hdll costs against loading the raw hdll. First in the tests'
# stand-in HashLink host (instructions under callgrind, the same on a busy machine, and wall
# time); then, when an `hl` is on the PATH, on that real HashLink: the same calls through the
# typed API, and a whole run of a program making one call, with the library against with the
# raw hdll (wall time only: valgrind cannot decode some of the instructions hl's JIT writes).
# Each ratio is printed beside its goal. Loading is the GTK product's: opening the hdll,
# resolving the natives, the typed API's set-up; the product's modules load at the first call
# that needs them (tests/bench/gtk.sh).
#   bash tests/bench/hashlink.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
bash scripts/setup.sh
. tests/bench/build.sh
for platform in scripted gtk; do
  bench_build "$root/build/bench-hl-$platform" -DVANTOREL_PLATFORM=$platform
done
scripted=$root/build/bench-hl-scripted gtk=$root/build/bench-hl-gtk
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The scripted platform looks its variables up on every call: a small fixed environment keeps
# that cost small and the same from one machine to the next. Its answers for the calls measured:
# a folder, a screen and the key code back. No display: the GTK product answers as without one.
bench_env=(env -i PATH="$PATH" VANTOREL_SCRIPTED_ANSWER_TEXT='fileutils_get_temp_folder "/tmp/"
display_get_screen_size 1280 1024
misc_get_key_state echo')
# The raw hdll of a build: beside the library's with gtk/, whose loader loads the modules from
# its own folder.
raw_hdll() {
  if [ -f "$1/ndll/Linux64/rawhashlink.hdll" ]; then
    echo "$1/ndll/Linux64/rawhashlink.hdll"
  else
    echo "$1/bench/ndll/rawhashlink.hdll"
  fi
}

echo "Running the HashLink benchmarks (about two minutes)..." >&2
for platform in scripted gtk; do
  dir=$root/build/bench-hl-$platform
  calls=("$dir/bench/hl_calls" calls "$dir/ndll/Linux64/vantorel.hdll" "$(raw_hdll "$dir")")
  "${bench_env[@]}" valgrind --tool=callgrind --callgrind-out-file="$work/calls_$platform" \
    --dump-instr=no "${calls[@]}" 100000 >"$work/calls.log" 2>&1 ||
    { cat "$work/calls.log"; exit 1; }
  awk '/^desc: Trigger: Client Request:/ { name = $5; units = $6 }
       /^totals:/ && name { print name, units, $2; name = "" }' "$work/calls_$platform".* \
    >"$work/calls_$platform.ir"
  "${bench_env[@]}" "${calls[@]}" 2000000 >"$work/calls_$platform.time"
done
# Loading, against the raw hdll without a platform of its own to set up.
for which in bridged raw; do
  hdll=$gtk/ndll/Linux64/vantorel.hdll
  [ "$which" = raw ] && hdll=$(raw_hdll "$scripted")
  "${bench_env[@]}" valgrind --tool=callgrind --callgrind-out-file="$work/load_$which" \
    --dump-instr=no "$gtk/bench/hl_calls" load "$which" "$hdll" >"$work/load.log" 2>&1 ||
    { cat "$work/load.log"; exit 1; }
  awk '/^desc: Trigger: Client Request:/ { name = $5 } /^totals:/ && name { print name, $2; name = "" }' \
    "$work/load_$which".* >>"$work/load.ir"
  for run in 1 2 3 4 5 6 7 8 9 10 11; do
    "${bench_env[@]}" "$gtk/bench/hl_calls" load "$which" "$hdll"
  done >>"$work/load.time"
done

# calls_table <unit> <file>: each case bridged against raw, from "<case> <per call>" lines, with
# its goal: 1.05 for the natives that return at once, 1.10 for the clipboard's.
calls_table() {
  awk -v unit="$1" '
    { cost[$1] = $2 }
    END {
      printf "| %-34s | %9s | %9s | %6s | %6s |\n", "typed native", "bridged", "raw", "ratio", "goal"
      printf "| %-34s | %9s | %9s | %6s | %6s |\n", "", unit, unit, "", ""
      print "|------------------------------------|-----------|-----------|--------|--------|"
      n = split("init:vantorel_init():1.05|key_state:misc_get_key_state(65):1.05|temp_folder:fileutils_get_temp_folder():1.05|screen_size:display_get_screen_size():1.05|set_text:clipboard_set_text(\"short\"):1.10", rows, "|")
      for (i = 1; i <= n; i++) {
        split(rows[i], r, ":")
        b = cost[r[1] "_bridged"]; w = cost[r[1] "_raw"]
        printf "| %-34s | %9.1f | %9.1f | %6.3f | %6s |\n", "`" r[2] "`", b, w, b / w, r[3]
      }
      printf "| %-34s | %9s | %9.1f | %6s | %6s |\n", "(an empty raw native: the call)", "", cost["empty_raw"], "", ""
    }' "$2"
}

# load_table <label> <unit> <scale> [fastest]: the median, or the fastest, of each case's
# "load <case> <seconds>" lines.
load_table() {
  sort -k3 -g | awk -v label="$1" -v unit="$2" -v scale="$3" -v fastest="${4:-}" '
    { t[$2] = t[$2] " " $3 }
    END {
      printf "| %-44s | %10s |\n", label, unit
      print "|----------------------------------------------|------------|"
      split("bridged:vantorel.hdll (GTK product)|raw:the raw hdll", rows, "|")
      for (i = 1; i <= 2; i++) {
        split(rows[i], r, ":")
        m = split(substr(t[r[1]], 2), v, " ")
        x[i] = v[fastest ? 1 : int((m + 1) / 2)] * scale
        printf "| %-44s | %10.3f |\n", r[2], x[i]
      }
      printf "| %-44s | %10.3f |\n", "what the library adds (goal: under 1 ms)", x[1] - x[2]
    }'
}

for platform in scripted gtk; do
  label="the scripted platform"
  [ "$platform" = gtk ] && label="the GTK product, without a display"
  echo
  echo "One call in the stand-in HashLink host, $label (instructions under callgrind)"
  echo
  awk '{ printf "%s %.17g\n", $1, $3 / $2 }' "$work/calls_$platform.ir" | calls_table Ir/call -
  echo
  echo "The same (wall time: fastest of 5 runs of 2,000,000)"
  echo
  awk '{ printf "%s %.17g\n", $2, $4 / $3 * 1e9 }' "$work/calls_$platform.time" | calls_table ns/call -
done
echo
echo "Loading in the stand-in HashLink host: opening the hdll and resolving every native the"
echo "program declares, as hl does, and for the library hashlink_init and vantorel_init"
echo "(median of 11 fresh processes; instructions: $(awk '{ printf "%s %s  ", $1, $2 }' "$work/load.ir"))"
echo
load_table "hdll" ms 1000 <"$work/load.time"

hl=$(command -v hl || true)
if [ -z "$hl" ]; then
  echo
  echo "No hl on the PATH: the real HashLink figures are not measured."
  exit 0
fi
# hl finds the hdlls in the folder it runs from; the product's modules go beside its hdll.
for platform in scripted gtk; do
  dir=$root/build/bench-hl-$platform
  mkdir -p "$work/hl-$platform"
  cp "$dir/ndll/Linux64/"vantorel*.* "$(raw_hdll "$dir")" "$dir/bench/hl/HashLinkBench.hl" \
    "$work/hl-$platform/"
done
mkdir -p "$work/hl-load"
cp "$gtk/ndll/Linux64/"vantorel*.* "$(raw_hdll "$scripted")" \
  "$gtk/bench/hl/"{HashLinkLoad-bridged.hl,HashLinkLoad-raw.hl} "$work/hl-load/"
real_env=("${bench_env[@]}" LD_LIBRARY_PATH="${LD_LIBRARY_PATH:-}")
for platform in scripted gtk; do
  (cd "$work/hl-$platform" && "${real_env[@]}" "$hl" HashLinkBench.hl 2000000 11) \
    >"$work/real_$platform.time"
done
for run in $(seq 21); do
  for which in bridged raw; do
    started=$(date +%s%N)
    (cd "$work/hl-load" && "${real_env[@]}" "$hl" "HashLinkLoad-$which.hl")
    echo "load $which $((($(date +%s%N) - started)))e-9"
  done
done >"$work/real.load"
version=$("$hl" --version 2>/dev/null | head -1 | sed 's/^/hl /')
for platform in scripted gtk; do
  label="the scripted platform"
  [ "$platform" = gtk ] && label="the GTK product, without a display"
  echo
  echo "One call through the typed API on $version, $label (wall time: fastest of 11 runs of"
  echo "2,000,000)"
  echo
  awk '{ printf "%s %.17g\n", $2, $4 / $3 * 1e9 }' "$work/real_$platform.time" | calls_table ns/call -
done
echo
echo "A whole run of hl with a program loading the library through the typed API, against one"
echo "calling the raw hdll (fastest of 21)"
echo
load_table "program" ms 1000 fastest <"$work/real.load"
