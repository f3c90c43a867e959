#!/usr/bin/env bash
# The store of a Neko program whose bytecode file's name begins with '-', in the real Neko VM:
# named after that file, not after the program's first argument or the VM. Runs inside a session
# of scripts/headless/gtk/session.sh.
#
# Usage: settings_name.sh <Dialogs.n> <folder of the ndll> <folder of Neko's std.ndll>
set -euo pipefail
program=$1 ndll_dir=$2 neko_std_dir=$3
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
cp "$program" "$fixture/-dash.n"
export NEKOPATH="$ndll_dir:$neko_std_dir"
status=0
for options in "" "-interp"; do
    # shellcheck disable=SC2086
    result=$(cd "$fixture" && timeout -s KILL 30 neko $options -dash.n settings)
    file=$XDG_CONFIG_HOME/vantorel/-dash.ini
    if [ "$result" != 'String "hello ✓"' ] || ! grep -qx 'greeting=hello ✓' "$file"; then
        echo "settings name (neko $options -dash.n): got $result; the store folder holds:"
        ls "$XDG_CONFIG_HOME/vantorel" || true
        status=1
    fi
    rm -f "$file"
done
[ "$status" = 0 ] && echo "settings name: stored in -dash.ini"
exit $status
