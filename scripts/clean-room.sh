#!/usr/bin/env bash
# Runs the README's two commands on a fresh Debian 12 machine made for the purpose: a minimal
# root (mmdebstrap's minbase variant, from this machine's own Debian 12 package source) holding
# the committed tree of this checkout (HEAD, as git archive gives it: no build folders, nothing
# uncommitted), where `bash scripts/run.sh` and then `bash scripts/test.sh` run as root, with no
# display and a bare environment, as on a new CI machine. Prints each command's result and time,
# and the suite's closing counts; each command's whole output is in <dir>/<name>.log, and the
# logs the suite leaves in build/ are copied to <dir>/build/.
#
# Needs root (mmdebstrap, the mounts and the switch into the root do: run it with sudo
# otherwise), the network, and some 15 GB free under <dir>. It installs mmdebstrap itself
# (scripts/setup.sh clean-room). Each command runs in PID and mount namespaces of their own, with
# the root as their whole file system (not a chroot, in which no user namespace could be made):
# proc, sys, dev, dev/pts, dev/shm and run are mounted in it for the command alone; when the
# command ends, whatever it left running is killed and those mounts go. The script checks that
# nothing is left either way.
#
# Usage: clean-room.sh [--keep] [<dir>] [-- <command> [argument ...]]
#   <dir>    where the root (<dir>/root) and the logs go; a new folder under /var/tmp by default
#   --keep   keeps the root afterwards (it is removed otherwise, the logs are kept)
#   -- ...   runs this command in the checkout instead of the two (to look into a failure)
set -euo pipefail

usage() {
    sed -n '2,/^set -euo/p' "$0" | sed '$d;s/^# \{0,1\}//' >&2
    exit 2
}

keep=
dir=
command=()
while [ $# -gt 0 ]; do
    case $1 in
    --keep) keep=yes ;;
    --) shift; command=("$@"); [ $# -gt 0 ] || usage; break ;;
    -*) usage ;;
    *) [ -z "$dir" ] || usage; dir=$1 ;;
    esac
    shift
done

if [ "$(id -u)" -ne 0 ]; then
    echo "clean-room: needs root, to make the root and to mount and switch into it: run it" \
        "with sudo" >&2
    exit 2
fi
checkout=$(cd "$(dirname "$0")/.." && pwd)
# The checkout may belong to the user who called sudo.
git=(git -c safe.directory="$checkout" -C "$checkout")
commit=$("${git[@]}" rev-parse --short HEAD)
if [ -n "$("${git[@]}" status --porcelain --untracked-files=no)" ]; then
    echo "clean-room: the checkout has uncommitted changes; the room gets $commit without them"
fi

# The Debian 12 entries of this machine's sources, one-line or deb822, as one-line entries.
debian_sources() {
    local files=()
    [ ! -f /etc/apt/sources.list ] || files+=(/etc/apt/sources.list)
    files+=(/etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
    for file in "${files[@]}"; do
        [ -f "$file" ] || continue
        case $file in
        *.sources)
            # Stanzas of "Field: value" lines; a deb entry for each URI and suite.
            awk 'function flush() {
                     if (types ~ /(^| )deb( |$)/ && enabled != "no")
                         for (u = 1; u <= nu; u++)
                             for (s = 1; s <= ns; s++)
                                 print "deb " uri[u] " " suite[s] " " components
                     types = ""; enabled = ""; components = ""; nu = 0; ns = 0
                 }
                 /^[ \t]*#/ { next }
                 /^[ \t]*$/ { flush(); next }
                 { field = tolower($1); sub(/:$/, "", field); $1 = ""; sub(/^ +/, "") }
                 field == "types" { types = $0 }
                 field == "enabled" { enabled = tolower($0) }
                 field == "uris" { nu = split($0, uri, " ") }
                 field == "suites" { ns = split($0, suite, " ") }
                 field == "components" { components = $0 }
                 END { flush() }' "$file"
            ;;
        *)
            # "deb [options] uri suite component...": the options name this machine's files.
            sed -n 's/^[ \t]*deb[ \t]\+\(\[[^]]*\][ \t]\+\)\{0,1\}//p' "$file" |
                awk '{ print "deb " $0 }'
            ;;
        esac
    done | awk '$3 ~ /^bookworm(-updates|-security)?$/' | tr -s ' \t' ' ' | sed 's/ $//' |
        awk '!seen[$0]++'
}
mapfile -t sources < <(debian_sources)
if [ "${#sources[@]}" -eq 0 ]; then
    echo "clean-room: no Debian 12 (bookworm) source in /etc/apt/sources.list or" \
        "/etc/apt/sources.list.d/" >&2
    exit 1
fi
# apt fetches over https only with the certificates, which a machine using such a source has.
include=()
if printf '%s\n' "${sources[@]}" | grep -q ' https://'; then
    include=(--include=ca-certificates)
fi

bash "$checkout/scripts/setup.sh" clean-room

[ -n "$dir" ] || dir=$(mktemp -d /var/tmp/vantorel-clean-room.XXXXXX)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
room=$dir/root
if [ -e "$room" ]; then
    echo "clean-room: $room exists already: give another folder, or remove it" >&2
    exit 1
fi

# Whatever happens: nothing of the room still runs or is mounted, and the room goes unless kept.
# Both are the namespaces' doing; this makes sure, and says so if it had to act.
leave_room() {
    local process left=() mounts
    for process in /proc/[0-9]*; do
        case $(readlink "$process/root" 2>/dev/null) in
        "$room" | "$room"/*) left+=("${process#/proc/}") ;;
        esac
    done
    if [ "${#left[@]}" -gt 0 ]; then
        echo "clean-room: killing processes left in the room: ${left[*]}" >&2
        kill -KILL "${left[@]}" 2>/dev/null || true
    fi
    mounts=$(awk -v room="$room" '$5 == room || index($5, room "/") == 1 { print $5 }' \
        /proc/self/mountinfo | sort -r)
    if [ -n "$mounts" ]; then
        echo "clean-room: unmounting what is left mounted in the room: $(echo "$mounts" | tr '\n' ' ')" >&2
        printf '%s\n' "$mounts" | xargs -r -n 1 umount -l
    fi
    if [ -z "$keep" ] && [ -d "$room" ]; then
        # --one-file-system: never into anything still mounted there.
        rm -rf --one-file-system "$room"
    fi
}
trap leave_room EXIT

echo "clean-room: a minimal Debian 12 root in $room, from:"
printf '  %s\n' "${sources[@]}"
started=$SECONDS
if ! mmdebstrap --variant=minbase --mode=root "${include[@]}" bookworm "$room" "${sources[@]}" \
    >"$dir/mmdebstrap.log" 2>&1; then
    tail -20 "$dir/mmdebstrap.log"
    echo "clean-room: mmdebstrap failed (see $dir/mmdebstrap.log)" >&2
    exit 1
fi
echo "clean-room: the root made in $((SECONDS - started)) s"
# What every installed system has and minbase lacks: a name for the loopback address.
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$room/etc/hosts"
mkdir -p "$room/srv/vantorel"
"${git[@]}" archive HEAD | tar -x -C "$room/srv/vantorel"
echo "clean-room: $commit copied to /srv/vantorel"

# Run inside new PID and mount namespaces, as their first process: the room becomes the whole
# file system, with what a booted machine has mounted, and the command runs in the checkout with
# a bare environment. When it ends the kernel kills the rest of the namespace and drops its
# mounts.
inside='
room=$1
shift
mount --bind "$room" "$room"
mount -t proc proc "$room/proc"
mount -t sysfs sysfs "$room/sys"
mount --bind /dev "$room/dev"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$room/dev/pts"
mount --bind "$room/dev/pts/ptmx" "$room/dev/ptmx"
mount -t tmpfs -o mode=1777 tmpfs "$room/dev/shm"
mount -t tmpfs -o mode=0755 tmpfs "$room/run"
mkdir -p "$room/run/lock"
# The old root is stacked over the new one, then let go of.
cd "$room"
pivot_root . .
umount -l .
cd /srv/vantorel
exec /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
'

# in_room <name> <bound in seconds> <command...>: runs the command in the room, its output both
# shown and kept in <dir>/<name>.log; prints its result and time. The bound is a safety limit.
results=()
status=0
in_room() {
    local name=$1 bound=$2 rc=0 took counts
    shift 2
    echo "clean-room: $name: $*"
    local begun=$SECONDS
    timeout -k 60 "$bound" unshare --pid --fork --kill-child --mount --propagation private \
        bash -euc "$inside" inside "$room" "$@" 2>&1 | tee "$dir/$name.log" || rc=$?
    took=$((SECONDS - begun))
    counts=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$dir/$name.log" | tail -1 || true)
    local result="$name: "
    if [ "$rc" -eq 0 ]; then result+="passed"; else result+="FAILED (status $rc)"; status=1; fi
    result+=" in ${took} s${counts:+, $counts}"
    results+=("$result")
    echo "clean-room: $result"
}
if [ "${#command[@]}" -gt 0 ]; then
    in_room command 14400 "${command[@]}"
else
    in_room run 3600 bash scripts/run.sh
    in_room test 14400 bash scripts/test.sh
fi
if compgen -G "$room/srv/vantorel/build/*.log" >/dev/null; then
    mkdir -p "$dir/build"
    cp "$room"/srv/vantorel/build/*.log "$dir/build/"
fi

echo "clean-room: $commit on minimal Debian 12 (logs in $dir):"
printf '  %s\n' "${results[@]}"
exit $status
