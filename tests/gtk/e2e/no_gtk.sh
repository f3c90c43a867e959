#!/usr/bin/env bash
# The product library on a machine without GTK 3 (GLib present), for real: the program runs in a
# user and mount namespace of its own in which GTK's and GDK's libraries cannot be loaded (an
# empty file is mounted over each). Runs inside a session of scripts/headless/gtk/session.sh, so
# that a display is there to be ignored.
#
# Usage: no_gtk.sh <NoGtk.n> <folder of the ndll> <folder of Neko's std.ndll>
set -euo pipefail
program=$1 ndll_dir=$2 neko_std_dir=$3
export NEKOPATH="$ndll_dir:$neko_std_dir"

# The desktop's handler of https: URLs: a script that records the URL it was given.
record=$XDG_DATA_HOME/handled-url
mkdir -p "$XDG_DATA_HOME/applications"
cat >"$XDG_DATA_HOME/applications/record-url.sh" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >'$record.part' && mv '$record.part' '$record'
SCRIPT
chmod +x "$XDG_DATA_HOME/applications/record-url.sh"
cat >"$XDG_DATA_HOME/applications/vantorel-no-gtk.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Recorder
Exec=$XDG_DATA_HOME/applications/record-url.sh %u
MimeType=x-scheme-handler/https;
NoDisplay=true
DESKTOP
printf '[Default Applications]\nx-scheme-handler/https=vantorel-no-gtk.desktop\n' \
    >"$XDG_CONFIG_HOME/mimeapps.list"
url="https://example.org/no-gtk?q=1"

hidden=
for library in libgtk-3.so.0 libgdk-3.so.0; do
    file=$(ldconfig -p | awk -v name="$library" '$1 == name && /x86-64/ && !found { print $NF; found = 1 }')
    [ -n "$file" ] || { echo "no_gtk: $library is not installed here"; exit 1; }
    hidden="$hidden mount --bind /dev/null '$(readlink -f "$file")' &&"
done
# In the namespace: GTK does not load (the sign that it is hidden), then the program runs.
ran=0
output=$(unshare --user --map-root-user --mount sh -c "$hidden
    if ldd '$ndll_dir/vantorel-gtk.so' >/dev/null 2>&1; then echo 'GTK still loads'; exit 1; fi
    exec timeout -s KILL 60 neko '$program' '$url'" 2>&1) || ran=$?
[ $ran -eq 0 ] || echo "no_gtk: the program ended with status $ran"
expected="loaded
setting value ✓
temp folder
url true
screen 0x0
key 0
clipboard -1 null
question false
open null"
status=$ran
if [ "$output" != "$expected" ]; then
    echo "no_gtk: the program printed:"
    echo "$output"
    echo "no_gtk: not:"
    echo "$expected"
    status=1
fi
for ((i = 0; i < 100; i++)); do
    [ -s "$record" ] && break
    sleep 0.1
done
if [ "$(cat "$record" 2>/dev/null)" != "$url" ]; then
    echo "no_gtk: the URL handler got: $(cat "$record" 2>/dev/null)"
    status=1
fi
[ $status -eq 0 ] && echo "no_gtk: loads and works without GTK"
exit $status
