#!/usr/bin/env bash
# The benchmarks of the HashLink hdll: one call of each of three typed natives against the raw
# native of tests/bench/raw_hashlink.c doing the same work (both on the scripted platform), and what
# loading the GTK product's hdll costs against loading the raw hdll. First in the tests' stand-in
# HashLink host (instructions under callgrind, the same on a busy machine, and wall time); then,
# when an `hl` is on the PATH, on that real HashLink: the same calls through the typed API, and a
# whole run of a program making one call, with the library against with the raw hdll (wall time
# only: valgrind cannot decode some of the instructions hl's JIT writes).
# Loading is the GTK product's: opening the hdll, resolving the natives, the typed API's set-up;
# the product's modules load at the first call that needs them (tests/bench/gtk.sh).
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
# that cost small and the same from one machine to the next.
bench_env=(env -i PATH="$PATH")
calls=("$scripted/bench/hl_calls" calls "$scripted/ndll/Linux64/vantorel.hdll"
  "$scripted/bench/hl/rawhashlink.hdll")

echo "Running the HashLink benchmarks (about a minute)..." >&2
"${bench_env[@]}" valgrind --tool=callgrind --callgrind-out-file="$work/calls" --dump-instr=no \
  "${calls[@]}" 100000 >"$work/calls.log" 2>&1 || { cat "$work/calls.log"; exit 1; }
awk '/^desc: Trigger: Client Request:/ { name = $5; units = $6 }
     /^totals:/ && name { print name, units, $2; name = "" }' "$work/calls".* >"$work/calls.ir"
"${bench_env[@]}" "${calls[@]}" 2000000 >"$work/calls.time"
for which in bridged raw; do
  hdll=$gtk/ndll/Linux64/vantorel.hdll
  [ "$which" = raw ] && hdll=$gtk/bench/hl/rawhashlink.hdll
  "${bench_env[@]}" valgrind --tool=callgrind --callgrind-out-file="$work/load_$which" \
    --dump-instr=no "$gtk/bench/hl_calls" load "$which" "$hdll" >"$work/load.log" 2>&1 ||
    { cat "$work/load.log"; exit 1; }
  awk '/^desc: Trigger: Client Request:/ { name = $5 } /^totals:/ && name { print name, $2; name = "" }' \
    "$work/load_$which".* >>"$work/load.ir"
  for run in 1 2 3 4 5 6 7 8 9 10 11; do
    "${bench_env[@]}" "$gtk/bench/hl_calls" load "$which" "$hdll"
  done >>"$work/load.time"
done

# calls_table <unit> <file>: each case bridged against raw, from "<case> <per call>" lines.
calls_table() {
  awk -v unit="$1" '
    { cost[$1] = $2 }
    END {
      printf "| %-34s | %9s | %9s | %6s | %6s |\n", "typed native", "bridged", "raw", "ratio", "goal"
      printf "| %-34s | %9s | %9s | %6s | %6s |\n", "", unit, unit, "", ""
      print "|------------------------------------|-----------|-----------|--------|--------|"
      n = split("key_state:misc_get_key_state(65)|set_text:clipboard_set_text(\"short\")|screen_size:display_get_screen_size()", rows, "|")
      for (i = 1; i <= n; i++) {
        split(rows[i], r, ":")
        b = cost[r[1] "_bridged"]; w = cost[r[1] "_raw"]
        printf "| %-34s | %9.1f | %9.1f | %6.3f | %6s |\n", "`" r[2] "`", b, w, b / w, "1.10"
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

echo
echo "One call in the stand-in HashLink host (instructions under callgrind)"
echo
awk '{ printf "%s %.17g\n", $1, $3 / $2 }' "$work/calls.ir" | calls_table Ir/call -
echo
echo "One call in the stand-in HashLink host (wall time: fastest of 5 runs of 2,000,000)"
echo
awk '{ printf "%s %.17g\n", $2, $4 / $3 * 1e9 }' "$work/calls.time" | calls_table ns/call -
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
mkdir -p "$work/hl-scripted" "$work/hl-gtk"
cp "$scripted/ndll/Linux64/vantorel.hdll" "$scripted/bench/hl/"{rawhashlink.hdll,HashLinkBench.hl} \
  "$work/hl-scripted/"
cp "$gtk/ndll/Linux64/"{vantorel.hdll,vantorel-glib.so,vantorel-gtk.so} \
  "$gtk/bench/hl/"{rawhashlink.hdll,HashLinkLoad-bridged.hl,HashLinkLoad-raw.hl} "$work/hl-gtk/"
real_env=("${bench_env[@]}" LD_LIBRARY_PATH="${LD_LIBRARY_PATH:-}")
(cd "$work/hl-scripted" && "${real_env[@]}" "$hl" HashLinkBench.hl 2000000 11) >"$work/real.time"
for run in $(seq 21); do
  for which in bridged raw; do
    started=$(date +%s%N)
    (cd "$work/hl-gtk" && "${real_env[@]}" "$hl" "HashLinkLoad-$which.hl")
    echo "load $which $((($(date +%s%N) - started)))e-9"
  done
done >"$work/real.load"
echo
echo "One call through the typed API on $("$hl" --version 2>/dev/null | head -1 | sed 's/^/hl /') (wall time: fastest of 11 runs of 2,000,000)"
echo
awk '{ printf "%s %.17g\n", $2, $4 / $3 * 1e9 }' "$work/real.time" | calls_table ns/call -
echo
echo "A whole run of hl with a program loading the library through the typed API, against one"
echo "calling the raw hdll (fastest of 21)"
echo
load_table "program" ms 1000 fastest <"$work/real.load"
