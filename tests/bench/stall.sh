#!/usr/bin/env bash
# The program's loop while a message box is up, on the GTK product in a private headless session:
# a Neko program whose haxe.MainLoop event runs every 1/60 s (tests/haxe_api/LoopFrames.hx)
# shows the box through Dialogs (sync: from inside a frame, the loop waits for it) or through
# AsyncDialogs (async: the loop goes on, the box answered once it has counted 30 frames), beside
# the same loop with no box at all (its floor, over as many frames). Prints, for each, the median
# over the rounds of how long the box was up and of the loop's longest stall meanwhile, in ms
# and in frames of 1/60 s.
#   bash tests/bench/stall.sh [rounds]     (default 5)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
rounds=${1:-5}
bash scripts/setup.sh
. tests/bench/build.sh
bench_gtk_session
haxe -cp haxe -cp tests/haxe_api -main LoopFrames -neko "$work/frames.n"
export NEKOPATH="$build/ndll/Linux64:$std"
frames=30

# round <mode>: one run; prints "<up ms> <stall ms> <stall frames>".
round() {
  local out=$work/out.txt program seen=
  timeout -s KILL 60 neko "$work/frames.n" "$1" "$frames" >"$out" &
  program=$!
  case $1 in
  sync) bash scripts/headless/gtk/answer.sh ok ;;
  async)
    # The sign that the loop counted its frames with the box up; a loop that stalls is answered
    # after ten seconds, and its stall shows in the table.
    for _ in $(seq 200); do
      grep -qx "frame $frames" "$out" && { seen=yes; break; }
      sleep 0.05
    done
    [ -n "$seen" ] || echo "the loop stalled with the box up" >&2
    bash scripts/headless/gtk/answer.sh ok
    ;;
  esac
  wait "$program"
  sed -n 's/^answered after [0-9]* frames: up \([0-9.]*\) ms, longest stall \([0-9.]*\) ms (\([0-9]*\) frames)$/\1 \2 \3/p' "$out"
}

echo "Measuring the loop's stall, $rounds rounds of each (about $((rounds * 3)) s)..." >&2
for mode in none sync async; do
  for _ in $(seq "$rounds"); do round "$mode"; done >"$work/$mode"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '\nThe loop of a Neko program (a MainLoop event every 16.7 ms) while a message box is up,\n'
printf 'GTK under Xvfb, median of %s rounds:\n\n' "$rounds"
printf '| %-32s | %12s | %18s | %22s |\n' "dialog" "up (ms)" "longest stall (ms)" "longest stall (frames)"
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..34})" "$(printf -- '-%.0s' {1..14})" \
  "$(printf -- '-%.0s' {1..20})" "$(printf -- '-%.0s' {1..24})"
for mode in none sync async; do
  case $mode in
  none) label="none (the floor, $frames frames)" ;;
  sync) label="Dialogs.message (sync)" ;;
  async) label="AsyncDialogs.message ($frames frames)" ;;
  esac
  printf '| %-32s | %12s | %18s | %22s |\n' "$label" \
    "$(awk '{ print $1 }' "$work/$mode" | median)" "$(awk '{ print $2 }' "$work/$mode" | median)" \
    "$(awk '{ print $3 }' "$work/$mode" | median)"
done
