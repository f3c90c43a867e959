#!/usr/bin/env bash
# The program's loop goes on while an asynchronous dialog is up, counted in frames, not time: a
# Neko program with a loop of its own (a MainLoop event every 1/60 s) asks for a message box
# through AsyncDialogs; the box is answered, as a person would, only once the program has printed
# that it counted <frames> frames with the box up. A loop that stalls never prints it, and the
# box is left unanswered until the safety limit. Runs in a private GTK session.
# Usage: frames.sh <checkout> <ndll folder holding <bin>/vantorel-debug.ndll> <work folder>
set -euo pipefail
src=$1 ndll=$2 work=$3 frames=30
here=$(cd "$(dirname "$0")" && pwd)
source "$here/package_env.sh"
cd "$work"
compile_cleanly "the frame-counting program" -lib vantorel -cp "$here" -main LoopFrames -neko frames.n

timeout -s KILL 90 neko frames.n async "$frames" >out.txt 2>err.txt &
program=$!
# The sign, bounded by a safety limit only.
seen=no
for _ in $(seq 600); do
    if grep -qx "frame $frames" out.txt; then seen=yes; break; fi
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
# The helper's key can be lost on a loaded machine while the box still shows: it is given
# again, up to three times, while the program has not printed its answer.
answered=no
if [ "$seen" = yes ]; then
    for _ in 1 2 3; do
        bash "$src/scripts/headless/gtk/answer.sh" ok || true
        for _ in $(seq 100); do
            grep -q '^answered after' out.txt && break
            kill -0 "$program" 2>/dev/null || break
            sleep 0.1
        done
        if grep -q '^answered after' out.txt; then answered=yes; break; fi
        kill -0 "$program" 2>/dev/null || break
    done
fi
[ "$answered" = yes ] || kill -KILL "$program" 2>/dev/null || true
status=0
wait "$program" || status=$?
expect "the loop counted $frames frames with the box up" "$seen" yes
expect "the box answered after them" "$answered" yes
expect "the program ends once answered" "$status $(grep -c '^answered after' out.txt)" "0 1"
expect "nothing on stderr" "$(cat err.txt)" ""
cat out.txt
summary
