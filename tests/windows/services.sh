#!/usr/bin/env bash
# What windows/ stores, as other processes see it: another process of the same build or of the
# other bitness, the X11 clipboard that Wine keeps in step with its own (read and written with
# xclip), a fake browser and handlers that record the URL they were given, programs that leave a
# mark if run, and keys pressed with xdotool. Runs inside a Wine session of
# scripts/headless/session.sh.
#
# Usage: services.sh <services_test.exe> <other services_test.exe> <case> [<sentinel.exe>]
#   <other> is the same program of the other bitness, or the same one again
#   case: clipboard | settings | browser | keys; browser is given the sentinel program too
set -euo pipefail
[ $# -eq 3 ] || [ $# -eq 4 ] || { sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
this=$1 other=$2 case=$3 sentinel=${4:-}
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
    # browser's command line nor add arguments: it gets one whole URL.
    : >"$work/browsed"
    quoted=('https://example.com/x" --evil-flag "y' 'http://example.com/a b"c<d>')
    for url in "${quoted[@]}"; do
        expect "launch $url" 1 "$(run "$this" url "$url")"
    done
    wait_lines "$work/browsed" ${#quoted[@]}
    expect "the quoted URLs the browser got" \
        $'https://example.com/x%22%20--evil-flag%20%22y\nhttp://example.com/a%20b%22c%3Cd%3E' \
        "$(cat "$work/browsed" 2>/dev/null)"
    # A scheme nothing handles is not taken.
    expect "an unhandled scheme" 0 "$(run "$this" browser "vantorel-unhandled:x")"
    # The library opens pages, mail, files and folders alone: a scheme that runs what the URL
    # holds is refused, though a handler is registered for it, and so is text that is no URL,
    # which would be a file or a program of the machine to the shell.
    for scheme in ms-msdt search-ms ms-settings vscode; do
        wine_reg add "HKCR\\$scheme" /ve /d "URL:$scheme" /f
        wine_reg add "HKCR\\$scheme" /v "URL Protocol" /d "" /f
        wine_reg add "HKCR\\$scheme\\shell\\open\\command" /ve /d "$handler" /f
    done
    : >"$work/browsed"
    : >"$work/handled"
    for text in 'ms-msdt:/id PCWDiagnostic /skip force' 'search-ms:query=x' 'MS-SETTINGS:privacy' \
        'vscode://file/x' 'vantorel-test:plain' 'C:\windows\notepad.exe' 'notepad' \
        "$(winepath -w "$this")" '/bin/true' 'c:/windows' 'shell:System\notepad.exe' ''; do
        expect "refused: $text" 0 "$(run "$this" url "$text")"
    done
    # file: URLs. Programs and scripts that would leave a mark (copies of the sentinel program,
    # which writes "ran.txt" beside itself, and scripts that write to the mark file) are not
    # opened, in any spelling of their names (tests/common/url_cases.h): programs and scripts by
    # their extension, a PE file whatever its name, a document whose type the registry maps to
    # programs, documents whose handler is an interpreter; Windows' own programs too.
    files=$work/files
    mkdir -p "$files/folder.exe" "$files/python" "$files/java"
    mark=$(winepath -w "$files/marked")
    for name in sentinel.exe sentinel.com notes.txt report.vantorelrun python/python.exe \
        java/javaw.exe; do
        cp "$sentinel" "$files/$name"
    done
    printf 'echo bat>>"%s"\r\n' "$mark" >"$files/sentinel.bat"
    cp "$files/sentinel.bat" "$files/sentinel.cmd"
    printf 'CreateObject("Scripting.FileSystemObject").OpenTextFile("%s", 8, True).WriteLine("vbs")\r\n' \
        "$mark" >"$files/sentinel.vbs"
    printf 'open("%s", "a").write("py")\r\n' "$mark" >"$files/script.py"
    printf 'PK\003\004' >"$files/tool.jar"
    printf '[InternetShortcut]\r\nURL=file:///%s\r\n' "$(winepath -w "$files/sentinel.exe" | tr '\\' /)" \
        >"$files/page.url"
    wine_reg add 'HKCR\.vantorelrun' /ve /d exefile /f
    wine_reg add 'HKCR\.py' /ve /d vantorel.python /f
    wine_reg add 'HKCR\vantorel.python\shell\open\command' /ve \
        /d "\"$(winepath -w "$files/python/python.exe")\" \"%1\" %*" /f
    wine_reg add 'HKCR\.jar' /ve /d vantorel.jar /f
    wine_reg add 'HKCR\vantorel.jar\shell\open\command' /ve \
        /d "\"$(winepath -w "$files/java/javaw.exe")\" -jar \"%1\" %*" /f
    expect "no spelling of a program opened" "refused: all checks passed" \
        "$(run "$this" refused "$(winepath -w "$files")" sentinel.exe sentinel.com sentinel.bat \
            sentinel.cmd sentinel.vbs notes.txt report.vantorelrun script.py tool.jar page.url 2>&1)"
    expect "no spelling of Windows' programs opened" "refused: all checks passed" \
        "$(run "$this" refused 'C:\windows\system32' cmd.exe notepad.exe 2>&1)"
    # A document still opens in its handler, which is handed the file the shell resolved, alone;
    # a folder opens as a folder whatever its name, in Wine's explorer.
    printf 'a document\r\n' >"$files/read me.vantoreldoc"
    wine_reg add 'HKCR\.vantoreldoc' /ve /d vantorel-test /f
    file_url() { # file_url <path>: its file: URL, as Windows' explorer writes one
        printf 'file:///%s' "$(winepath -w "$1" | tr '\\' / | sed 's/ /%20/g')"
    }
    document=$(file_url "$files/read me.vantoreldoc")
    for url in "$document" "$document/." "${document/vantoreldoc/VANTORELDOC}. "; do
        expect "launch $url" 1 "$(run "$this" url "$url")"
    done
    wait_lines "$work/handled" 3
    expect "the documents reached their handler alone" \
        "$(printf '%s\n' "$(winepath -w "$files/read me.vantoreldoc")" \
            "$(winepath -w "$files/read me.vantoreldoc")" "$(winepath -w "$files/read me.VANTORELDOC")")" \
        "$(cat "$work/handled" 2>/dev/null)"
    expect "launch the folder named folder.exe" 1 "$(run "$this" url "$(file_url "$files/folder.exe")")"
    # Explorer runs as a process whose command line names the folder: it is waited for (a minute
    # at most, a safety limit), then ended.
    folder=$(winepath -w "$files/folder.exe")
    explorer=
    for ((i = 0; i < 600; i++)); do
        for cmdline in /proc/[0-9]*/cmdline; do
            if grep -qaF 'explorer.exe' "$cmdline" 2>/dev/null &&
                grep -qaF "$folder" "$cmdline" 2>/dev/null; then
                explorer=${cmdline#/proc/}
                explorer=${explorer%/cmdline}
                break
            fi
        done
        [ -z "$explorer" ] || break
        sleep 0.1
    done
    expect "explorer shows the folder" yes "$([ -n "$explorer" ] && echo yes || echo no)"
    [ -z "$explorer" ] || kill "$explorer" 2>/dev/null || true
    ran=$(find "$work" -name ran.txt -o -name marked)
    [ -z "$ran" ] || { echo "failed: a program of a file: URL ran: $ran"; failures=$((failures + 1)); }
    for key in .vantoreldoc .vantorelrun .py vantorel.python .jar vantorel.jar ms-msdt search-ms \
        ms-settings vscode vantorel-test; do
        wine_reg delete "HKCR\\$key" /f
    done
    wine_reg delete 'HKCU\Software\Wine\WineBrowser' /v Browsers /f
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
