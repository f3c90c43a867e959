#!/usr/bin/env bash
# The README and the guides of docs/ as a reader follows them: each link to a file of the package
# finds it (and the heading it names, if any), and the README links each guide once.
# Usage: links.sh <zip or folder>   (a checkout is a folder: bash tests/package/links.sh .)
set -euo pipefail
source "$(dirname "$0")/../common/expect.sh"
if [ -d "$1" ]; then
    root=$(cd "$1" && pwd)
else
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    (cd "$root" && unzip -q "$(realpath "$1")")
fi
cd "$root"

# The links of a Markdown file, one a line: its code (fenced or inline) holds none.
links() {
    awk '/^```/ { code = !code; next } !code' "$1" | sed 's/`[^`]*`//g' |
        grep -o '\]([^)]*)' | sed 's/^](//; s/)$//' || true
}

# The anchors of a Markdown file's headings, as GitHub makes them.
anchors() {
    awk '/^```/ { code = !code; next } !code && /^#/' "$1" | sed 's/^#* //' | tr 'A-Z' 'a-z' |
        sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

for page in README.md docs/*.md; do
    while read -r link; do
        case $link in
        '' | http://* | https://*) continue ;;
        esac
        file=${link%%#*} anchor=
        [ "$file" = "$link" ] || anchor=${link#*#}
        target=$(dirname "$page")/$file
        [ -n "$file" ] || target=$page
        expect "$page: $link leads to a file" "$([ -f "$target" ] && echo found)" found
        if [ -n "$anchor" ] && [ -f "$target" ]; then
            expect "$page: $link names a heading" "$(anchors "$target" | grep -cxF "$anchor")" 1
        fi
    done < <(links "$page")
done

for guide in docs/*.md; do
    expect "the README links $guide once" "$(links README.md | grep -cxF "$guide")" 1
done
summary
