#!/usr/bin/env bash
# What windows/ stores, as other processes see it: another process of the same build or of the
# other bitness, the X11 clipboard that Wine keeps in step with its own (read and written with
# xclip), a fake browser that records the URL it was given, and keys pressed with xdotool. Runs
# inside a Wine session of scripts/headless/session.sh.
#
# Usage: services.sh <services_test.exe> <other services_test.exe> <case>
#   <other> is the same program of the other bitness, or the same one again
#   case: clipboard | settings | browser | keys
set -euo pipefail
[ $# -eq 3 ] || { sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
this=$1 other=$2 case=$3
# Wine is only ever run in the session's own prefix, never the user's.
[ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ] || { echo "services.sh: no Wine session" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect <what> <expected> <actual>
expect() {
    if [ "$2" != "$3" ]; then
        echo "failed: $1"
        echo "  expected: $2"
        echo "  got:      $3"
        failures=$((failures + 1))
    fi
}

# run <program> <argument ...>: the program's answer, without Windows line ends.
run() {
    local program=$1
    shift
    timeout -s KILL 60 wine "$program" "$@" | tr -d '\r'
}

# wine_reg <argument ...>: Wine's reg.exe, quietly.
wine_reg() {
    timeout 60 wine reg "$@" >/dev/null 2>&1
}

# wait_lines <file> <count>: waits for the file to have that many lines, a minute at most (a
# safety limit).
wait_lines() {
    for ((i = 0; i < 600; i++)); do
        [ "$(cat "$1" 2>/dev/null | wc -l)" -ge "$2" ] && return 0
        sleep 0.1
    done
}

# What the X11 clipboard holds, or "<empty>" when it holds nothing.
x11_clipboard() {
    timeout 10 xclip -o -selection clipboard 2>/dev/null || echo "<empty>"
}

case $case in
clipboard)
    # This build stores, the other reads; then the other way round.
    expect "set answers 0" 0 "$(run "$this" clipboard-set "from this process ✓")"
    expect "the other process reads it" "text:from this process ✓" "$(run "$other" clipboard-get)"
    expect "X11 sees it" "from this process ✓" "$(x11_clipboard)"
    expect "set answers 0" 0 "$(run "$other" clipboard-set "from the other — é")"
    expect "this process reads it" "text:from the other — é" "$(run "$this" clipboard-get)"
    # Stored on the X11 side, read by Windows code.
    printf '%s' "set by xclip ✓ 日本" | xclip -quiet -i -selection clipboard &
    xclip_pid=$!
    # xclip serves it once it has taken the selection (thirty seconds at most).
    for ((i = 0; i < 300; i++)); do
        [ "$(x11_clipboard)" = "set by xclip ✓ 日本" ] && break
        sleep 0.1
    done
    expect "what xclip set" "text:set by xclip ✓ 日本" "$(run "$this" clipboard-get)"
    kill "$xclip_pid" 2>/dev/null || true
    wait "$xclip_pid" 2>/dev/null || true
    # An empty text stays a text; a cleared clipboard holds none, for everyone.
    expect "set empty" 0 "$(run "$this" clipboard-set "")"
    expect "the empty text" "text:" "$(run "$other" clipboard-get)"
    expect "set before clear" 0 "$(run "$this" clipboard-set "to be cleared")"
    run "$other" clipboard-clear
    expect "after clear" "null" "$(run "$this" clipboard-get)"
    ;;
settings)
    key='Software\vantorel-processes\values'
    run "$this" settings-delete 1 "$key"
    expect "stored" 1 "$(run "$this" settings-set 1 "$key" "name ✓" "value — é")"
    expect "the other process reads it" "text:value — é" "$(run "$other" settings-get 1 "$key" "name ✓")"
    expect "stored by the other" 1 "$(run "$other" settings-set 1 "$key\\deeper" "n" "from the other")"
    expect "this process reads it" "text:from the other" "$(run "$this" settings-get 1 "$key\\deeper" "n")"
    expect "an empty value" 1 "$(run "$other" settings-set 1 "$key" "empty" "")"
    expect "the empty value elsewhere" "text:" "$(run "$this" settings-get 1 "$key" "empty")"
    # Wine's own reg.exe is a third witness: its export (UTF-16) holds the value as a string.
    wine_reg export "HKCU\\$key" "$(winepath -w "$work/export.reg")" /y
    exported=$(iconv -f UTF-16LE -t UTF-8 "$work/export.reg" | tr -d '\r' | grep '^"name ✓"' || true)
    expect "reg.exe exports a string" '"name ✓"="value — é"' "$exported"
    run "$other" settings-delete 1 "$key"
    expect "deleted for this process" "null" "$(run "$this" settings-get 1 "$key" "name ✓")"
    expect "the sub-key went too" "null" "$(run "$this" settings-get 1 "$key\\deeper" "n")"
    run "$this" settings-delete 1 'Software\vantorel-processes'
    ;;
browser)
    # http and https go to the browser Wine starts for them; a fake one records each URL it is
    # handed, one per line. Wine's launcher escapes a few characters ("|", spaces) itself, so
    # the URLs here hold none.
    printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$work/browsed" >"$work/browser"
    chmod +x "$work/browser"
    wine_reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$work/browser" /f
    web=("https://example.com/a?b=1&c=2;d" "http://example.com/%C3%A9t%C3%A9?q=%22quoted%22#top")
    for url in "${web[@]}"; do
        expect "launch $url" 1 "$(run "$this" browser "$url")"
    done
    # Any other scheme goes to the program registered for it, here this test program, which
    # records the URL exactly as Windows hands it over. What a command interpreter would act
    # on arrives as it was and runs nothing. (Wine's shell expands "%NAME%" of an environment
    # variable inside the URL it substitutes; no such URL here.)
    handler="\"$(winepath -w "$this")\" record \"$(winepath -w "$work/handled")\" \"%1\""
    wine_reg add 'HKCR\vantorel-test' /ve /d "URL:vantorel test" /f
    wine_reg add 'HKCR\vantorel-test' /v "URL Protocol" /d "" /f
    wine_reg add 'HKCR\vantorel-test\shell\open\command' /ve /d "$handler" /f
    own=("vantorel-test:plain" "vantorel-test://host/a b&c|d;e\$(touch $work/ran)%20é"
         "vantorel-test:^x!y!%41")
    for url in "${own[@]}"; do
        expect "launch $url" 1 "$(run "$this" browser "$url")"
    done
    wait_lines "$work/browsed" ${#web[@]}
    wait_lines "$work/handled" ${#own[@]}
    expect "the URLs the browser got" "$(printf '%s\n' "${web[@]}")" "$(cat "$work/browsed" 2>/dev/null)"
    expect "the URLs the handler got" "$(printf '%s\n' "${own[@]}")" "$(cat "$work/handled" 2>/dev/null)"
    [ ! -e "$work/ran" ] || { echo "failed: a command inside a URL ran"; failures=$((failures + 1)); }
    # As the library hands URLs over (src/url.h), a quote or a space cannot end the URL in the
    # handler's "%1" nor add arguments: the handler gets one whole URL.
    : >"$work/handled"
    quoted=('vantorel-test://host/x" --evil-flag "y' 'vantorel-test://host/a b"c<d>')
    for url in "${quoted[@]}"; do
        expect "launch $url" 1 "$(run "$this" url "$url")"
    done
    wait_lines "$work/handled" ${#quoted[@]}
    expect "the quoted URLs the handler got" \
        $'vantorel-test://host/x%22%20--evil-flag%20%22y\nvantorel-test://host/a%20b%22c%3Cd%3E' \
        "$(cat "$work/handled" 2>/dev/null)"
    # A scheme nothing handles is not taken. Text that is no URL would be a file or program to
    # the shell: refused, nothing opened.
    expect "an unhandled scheme" 0 "$(run "$this" browser "vantorel-unhandled:x")"
    : >"$work/browsed"
    : >"$work/handled"
    for text in 'C:\windows\notepad.exe' 'notepad' "$(winepath -w "$this")" '/bin/true' 'c:/windows' ''; do
        expect "refused: $text" 0 "$(run "$this" browser "$text")"
    done
    # A URL launched after them, once it has arrived, says that whatever they started would have
    # had its time to arrive too.
    expect "launch the last URL" 1 "$(run "$this" browser "vantorel-test:last")"
    wait_lines "$work/handled" 1
    expect "nothing else reached a browser" "vantorel-test:last" "$(cat "$work/browsed" "$work/handled")"
    : >"$work/handled"
    # file: URLs of programs are not opened: Windows' own, and scripts of this test that would
    # leave a mark, however the URL spells their names.
    mark=$(winepath -w "$work/ran")
    printf 'echo ran > "%s"\r\n' "$mark" >"$work/run me.bat"
    cp "$work/run me.bat" "$work/run.cmd"
    printf 'a document\r\n' >"$work/read me.vantoreldoc"
    wine_reg add 'HKCR\.vantoreldoc' /ve /d vantorel-test /f
    file_url() { # file_url <path>: its file: URL, as Windows' explorer writes one
        printf 'file:///%s' "$(winepath -w "$1" | tr '\\' / | sed 's/ /%20/g')"
    }
    bat=$(file_url "$work/run me.bat")
    programs=(file:///C:/windows/system32/notepad.exe file:///C:/windows/system32/cmd.exe
        "FILE:///C:/WINDOWS/SYSTEM32/NOTEPAD.EXE" file:///C:/windows/system32/notepad%2Eexe
        "file:///C:/windows/system32/notepad.exe.%20." "file:///C:/windows/system32/notepad.exe?x"
        "file://localhost/C:/windows/system32/notepad.exe#x" "$bat" "${bat%.bat}.BAT"
        "$(file_url "$work/run.cmd")" 'file:///C:\windows\system32\notepad.exe'
        "shell:System\notepad.exe")
    for url in "${programs[@]}"; do
        expect "refused: $url" 0 "$(run "$this" browser "$url")"
    done
    # A document still opens in its handler.
    document=$(file_url "$work/read me.vantoreldoc")
    expect "launch $document" 1 "$(run "$this" browser "$document")"
    wait_lines "$work/handled" 1
    expect "the document reached its handler alone" "$(winepath -w "$work/read me.vantoreldoc")" \
        "$(cat "$work/handled" 2>/dev/null)"
    [ ! -e "$work/ran" ] || { echo "failed: a program of a file: URL ran"; failures=$((failures + 1)); }
    wine_reg delete 'HKCR\.vantoreldoc' /f
    wine_reg delete 'HKCU\Software\Wine\WineBrowser' /v Browsers /f
    wine_reg delete 'HKCR\vantorel-test' /f
    ;;
keys)
    # The program shows a window and answers key codes from stdin; xdotool focuses the window
    # and holds keys down, as a person would.
    coproc keys { timeout -s KILL 60 wine "$this" keys 2>/dev/null; }
    ask() {
        echo "$1" >&"${keys[1]}"
        local answer
        IFS= read -r -t 10 answer <&"${keys[0]}" || answer="<no answer>"
        printf '%s' "${answer%$'\r'}"
    }
    IFS= read -r -t 30 ready <&"${keys[0]}" || ready=
    expect "the window is up" ready "${ready%$'\r'}"
    window=
    for ((i = 0; i < 300; i++)); do
        window=$(xdotool search --onlyvisible --name '^vantorel keys$' 2>/dev/null | head -1 || true)
        [ -n "$window" ] && break
        sleep 0.1
    done
    expect "the window is shown" yes "$([ -n "$window" ] && echo yes || echo no)"
    xdotool windowfocus --sync "$window"
    # key_is <what> <key code> <state>: asks until the key has that state, ten seconds at most
    # (a press reaches the program through the X server and Wine), and counts the check.
    key_is() {
        local answer i
        for ((i = 0; i < 100; i++)); do
            answer=$(ask "$2")
            [ "$answer" = "$3" ] && break
            sleep 0.1
        done
        expect "$1" "$3" "$answer"
    }
    # VK 65 'A', 16 VK_SHIFT (and 160 VK_LSHIFT), 17 VK_CONTROL, 116 VK_F5.
    expect "A up" 0 "$(ask 65)"
    xdotool keydown a
    key_is "A down" 65 1
    expect "B up while A is down" 0 "$(ask 66)"
    xdotool keyup a
    key_is "A released" 65 0
    xdotool keydown Shift_L ctrl
    key_is "shift down" 16 1
    key_is "left shift down" 160 1
    key_is "control down" 17 1
    xdotool keyup Shift_L ctrl
    xdotool keydown F5
    key_is "F5 down" 116 1
    xdotool keyup F5
    key_is "F5 released" 116 0
    key_is "shift released" 16 0
    exec {keys[1]}>&-
    wait "$keys_PID" 2>/dev/null || true
    ;;
*)
    echo "services.sh: unknown case $case" >&2
    exit 2
    ;;
esac
[ "$failures" -eq 0 ] || { echo "$case: $failures failed"; exit 1; }
echo "$case: passed"
