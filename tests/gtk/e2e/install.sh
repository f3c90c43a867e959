#!/usr/bin/env bash
# A broken install as a program meets it, in each host given: the product library and its two
# modules copied into a folder of their own, one module missing, cut short or not what it should
# be. Each call that needs that module raises "module not loaded", naming the file with its
# folder, and the host lives on (a module cut short killed it with SIGBUS, a FIFO in its place
# would hang it). A module whose file is sound but that needs a library this machine lacks (GTK 3)
# is no fault of the install: its calls give their empty answers, as without a display. The
# folder's name is long (a message naming it passes 255 bytes) and holds a byte that is not
# UTF-8, which the message shows as its Latin-1 character. Runs inside a session of
# scripts/headless/session.sh, so that there is a display.
#
# Usage: install.sh <folder of the built library> <work folder> <number of primitives> <host>...
#   host: neko:<Install.n>:<folder of Neko's std.ndll> | hxcpp:<install_calls> | hl:<install_calls_hl>
set -uo pipefail
built=$1 work=$2 primitive_count=$(($3 - 1)) # but vantorel_init
shift 3
hosts=("$@")
here=$(cd "$(dirname "$0")/../../common" && pwd)
source "$here/expect.sh"
rm -rf "$work" && mkdir -p "$work" || exit 1
long=$(printf 'a%.0s' $(seq 200))
root=$(cd "$work" && pwd -P)/$long-caf$'\xe9'
shown_root=$long-café
shown_root=$(cd "$work" && pwd -P)/$shown_root
module=$built/vantorel-gtk.so
size=$(stat -c %s "$module")
# The ELF header's program header offset, and the number of the first loadable segment's header.
phoff=$(od -An -t u8 -j 32 -N 8 "$module" | tr -d ' ')
first_load=0
while [ "$(od -An -t u4 -j $((phoff + first_load * 56)) -N 4 "$module" | tr -d ' ')" != 1 ]; do
    first_load=$((first_load + 1))
done
# The middle of the loadable segment that ends last in the file: a module built with its debug
# information holds most of its bytes past every segment, where a cut harms no loader.
phnum=$(od -An -t u2 -j 56 -N 2 "$module" | tr -d ' ')
segment_middle=0
for ((header = 0; header < phnum; header++)); do
    at=$((phoff + header * 56))
    [ "$(od -An -t u4 -j "$at" -N 4 "$module" | tr -d ' ')" = 1 ] || continue
    offset=$(od -An -t u8 -j $((at + 8)) -N 8 "$module" | tr -d ' ')
    filesz=$(od -An -t u8 -j $((at + 32)) -N 8 "$module" | tr -d ' ')
    [ "$filesz" -gt 0 ] && [ $((offset + filesz / 2)) -gt "$segment_middle" ] &&
        segment_middle=$((offset + filesz / 2))
done

# patch <file> <offset> <value> <bytes>: writes value, little-endian, over bytes bytes of file.
patch() {
    local bytes=() i value=$3
    for ((i = 0; i < $4; i++)); do
        bytes+=("$(printf '\\x%02x' $((value & 255)))")
        value=$((value >> 8))
    done
    printf "$(printf %s "${bytes[@]}")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# The cases: each makes the folder $dir, holding the library, the hdll and the modules as the
# case has them, and says what each call answers with want <call> <answer>, an answer
# "fault <module> <why>" being the failure "module not loaded" for that module file. Services
# are probed on Neko only, where the typed API runs.
want() {
    calls+=("$1")
    answers+=("$2")
}
case_whole() {
    want screen 1280x1024
    want key 0
    want temp folder
    want services "display true"
}
case_gtk_missing() {
    rm "$dir/vantorel-gtk.so"
    for call in screen key clipboard-set clipboard-get clear question message open save folder; do
        want "$call" "fault vantorel-gtk.so is missing"
    done
    want temp folder
    want services "display false; fault vantorel-gtk.so is missing"
}
case_glib_missing() {
    rm "$dir/vantorel-glib.so"
    want url "fault vantorel-glib.so is missing"
    want screen 1280x1024
}
case_both_missing() {
    rm "$dir"/vantorel-{gtk,glib}.so
    want screen "fault vantorel-gtk.so is missing"
    want url "fault vantorel-glib.so is missing"
}
# cut_at <size>: the GTK module cut short at size bytes.
cut_at() {
    head -c "$1" "$module" >"$dir/vantorel-gtk.so"
    want screen "fault vantorel-gtk.so is cut short"
    want question "fault vantorel-gtk.so is cut short"
    want temp folder
}
case_cut_in_the_elf_header() { cut_at 40; }
case_cut_in_the_program_headers() { cut_at $((phoff + 56 + 20)); }
case_cut_in_a_segment() { cut_at "$segment_middle"; }
# The section headers at the end are none of the loader's business: the module still loads.
case_cut_in_the_section_headers() {
    head -c $((size - 16)) "$module" >"$dir/vantorel-gtk.so"
    want screen 1280x1024
}
case_a_program_header_beyond_the_end() {
    patch "$dir/vantorel-gtk.so" 32 $((0x7fffffffffffff00)) 8
    want screen "fault vantorel-gtk.so is cut short"
}
# A segment whose offset and size wrap around when added.
case_a_segment_past_every_size() {
    patch "$dir/vantorel-gtk.so" $((phoff + first_load * 56 + 8)) -4096 8
    want screen "fault vantorel-gtk.so is cut short"
}
case_a_fifo() {
    rm "$dir/vantorel-gtk.so" && mkfifo "$dir/vantorel-gtk.so"
    want screen "fault vantorel-gtk.so is not a file"
    want key "fault vantorel-gtk.so is not a file"
}
case_a_folder() {
    rm "$dir/vantorel-gtk.so" && mkdir "$dir/vantorel-gtk.so"
    want screen "fault vantorel-gtk.so is not a file"
}
case_not_a_library() {
    echo "not a library" >"$dir/vantorel-gtk.so"
    want screen "fault vantorel-gtk.so is not a library for this machine"
}
case_for_another_processor() {
    patch "$dir/vantorel-gtk.so" 18 3 2 # EM_386
    want screen "fault vantorel-gtk.so is not a library for this machine"
}
case_another_module() {
    cp "$built/vantorel-glib.so" "$dir/vantorel-gtk.so"
    want screen "fault vantorel-gtk.so is not this library's module"
    want url true
}
# A machine without GTK 3, as the module finds it: the library it needs, renamed in its file,
# is none this machine has.
case_gtk_missing_from_the_machine() {
    perl -0777 -pe 's/libgtk-3\.so\.0/libgtk-9.so.0/g' "$module" >"$dir/vantorel-gtk.so"
    want screen 0x0
    want key 0
    want clipboard-set -1
    want clipboard-get null
    want question false
    want open null
    want services "display false"
}
# Every primitive of the table, with both modules missing: each that needs a module raises that
# module's failure, as the modules' lists say (the stand-in hosts' program reads them), and none
# other raises it.
case_every_primitive() {
    rm "$dir"/vantorel-{gtk,glib}.so
    every=1
}
cases=(every_primitive whole gtk_missing glib_missing both_missing cut_in_the_elf_header
    cut_in_the_program_headers cut_in_a_segment cut_in_the_section_headers
    a_program_header_beyond_the_end a_segment_past_every_size a_fifo a_folder not_a_library
    for_another_processor another_module gtk_missing_from_the_machine)

# The library a host loads.
library_of() {
    if [ "$1" = hl ]; then echo vantorel.hdll; else echo vantorel-debug.ndll; fi
}

# The line a host prints for an answer: a fault as that host shows the failure, the library
# beside the module being the host's.
expected_line() {
    local host=$1 call=$2 answer=$3 library
    library=$(library_of "$host")
    if [[ $answer == "fault "* ]] || [[ $answer == *"; fault "* ]]; then
        local prefix=${answer%%fault *} fault=${answer#*fault }
        local file=${fault%% *} why=${fault#* }
        local text="module not loaded: $shown_dir/$file $why; put the package's copy beside $library"
        case $host in
        hxcpp) text="Failure $text @ ./src/api:340" ;;
        *) text="api(340) : $text" ;;
        esac
        if [ "$call" = services ]; then
            answer="${prefix%; }, not installed [$text]"
        else
            answer="failure $text"
        fi
    elif [ "$call" = services ]; then
        answer="$answer, not installed []"
    fi
    echo "$call: $answer"
}

# The URL handler, so that a URL the library opens opens nothing.
mkdir -p "$XDG_DATA_HOME/applications"
printf '[Desktop Entry]\nType=Application\nName=Nothing\nExec=true %%u\nMimeType=x-scheme-handler/https;\nNoDisplay=true\n' \
    >"$XDG_DATA_HOME/applications/vantorel-install.desktop"
printf '[Default Applications]\nx-scheme-handler/https=vantorel-install.desktop\n' \
    >"$XDG_CONFIG_HOME/mimeapps.list"

for name in "${cases[@]}"; do
    dir=$root/$name
    shown_dir=$shown_root/$name
    mkdir -p "$dir"
    cp "$built"/{vantorel-debug.ndll,vantorel.hdll,vantorel-glib.so,vantorel-gtk.so} "$dir/"
    calls=() answers=() every=
    "case_$name"
    for host in "${hosts[@]}"; do
        kind=${host%%:*}
        if [ -n "$every" ]; then
            [ "$kind" = neko ] && continue
            got=$(cd "$dir" && timeout -s KILL 30 "${host#*:}" "$dir/$(library_of "$kind")" every 2>&1)
            status=$?
            expected=
            while IFS= read -r line; do
                primitive=${line%% *} needs=${line#* } && needs=${needs%%:*}
                if [ "$needs" = - ]; then
                    expected+="${line%%: *}: ${line#*: }"$'\n'
                    [[ $line == *"module not loaded"* ]] && expected+="(no failure of a module)"$'\n'
                else
                    expected+="$(expected_line "$kind" "$primitive $needs" "fault $needs is missing")"$'\n'
                fi
            done <<<"$got"
            expect "$name on $kind" "$got (status $status, $(wc -l <<<"$got") primitives)" \
                "${expected%$'\n'} (status 0, $primitive_count primitives)"
            continue
        fi
        expected= run=()
        for i in "${!calls[@]}"; do
            [ "${calls[i]}" = services ] && [ "$kind" != neko ] && continue
            run+=("${calls[i]}")
            expected+=$(expected_line "$kind" "${calls[i]}" "${answers[i]}")$'\n'
        done
        case $kind in
        neko)
            IFS=: read -r _ program std <<<"$host"
            got=$(cd "$dir" && NEKOPATH="$dir:$std" timeout -s KILL 30 neko "$program" "${run[@]}" 2>&1)
            ;;
        *) got=$(cd "$dir" && timeout -s KILL 30 "${host#*:}" "$dir/$(library_of "$kind")" "${run[@]}" 2>&1) ;;
        esac
        status=$?
        expect "$name on $kind" "$got (status $status)" "${expected%$'\n'} (status 0)"
    done
done
summary
