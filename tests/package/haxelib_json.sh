#!/usr/bin/env bash
# The zip's haxelib.json against what haxelib accepts for submission: the rules written down in
# HaxelibRules.hx, and haxelib's own checks, run by `haxelib submit` in a network namespace of its
# own, where haxelib can reach no server: a package that passes every check gets as far as
# looking up the server's address, and fails there. Each rule is shown to catch its fault on a
# copy of the package with one field broken.
# Usage: haxelib_json.sh <zip> <checkout>
zip=$1 checkout=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/user.sh"
# A network namespace needs root, or a user namespace around it.
isolated=(unshare -n)
[ "$(id -u)" -eq 0 ] || isolated=(unshare -r -n)
"${isolated[@]}" true || { echo "${isolated[*]} is not permitted here: haxelib submit cannot be isolated"; exit 1; }
unreachable="Error: Failed with error: std@host_resolve"

pkg=$home/pkg
mkdir -p "$pkg"
(cd "$pkg" && unzip -q "$zip")

# rules <haxelib.json>: the rules it breaks, one a line.
rules() {
    haxe -cp "$here" --run HaxelibRules check "$1" | sed 's/^breaks: //' || true
}

# submit <package folder>: what haxelib submit says last about a zip of the folder.
submit() {
    local zipped=$home/submitted.zip
    rm -f "$zipped"
    (cd "$1" && zip -q -r "$zipped" .)
    (cd "$home" && as_user timeout -s KILL 30 "${isolated[@]}" haxelib submit "$zipped" </dev/null 2>&1 |
        tail -n 1)
}

expect "our rules hold for the package" "$(rules "$pkg/haxelib.json")" ""
expect "haxelib's checks pass, up to reaching the server" "$(submit "$pkg")" "$unreachable"

# field | JSON value or delete | the rule of ours it breaks | haxelib's answer ("" when haxelib
# does not check it: the submission gets as far as the server)
while IFS='|' read -r field value rule haxelib; do
    broken=$home/broken
    rm -rf "$broken" && cp -r "$pkg" "$broken"
    haxe -cp "$here" --run HaxelibRules mutate "$pkg/haxelib.json" "$field" "$value" "$broken/haxelib.json"
    expect "$field $value breaks our rule" "$(rules "$broken/haxelib.json")" "$rule"
    expect "$field $value, haxelib says" "$(submit "$broken")" "${haxelib:-$unreachable}"
done <<'CASES'
name|"vt"|name: at least 3 characters, each a letter, digit, '_', '.' or '-'|Error: `"vt"` is too short
name|"Haxe"|name: not a reserved name ('haxe', 'all', in any case)|Error: `"Haxe"` is a reserved name
version|"0.1"|version: major.minor.patch without leading zeros, optionally -alpha, -beta or -rc, optionally .N|Error: 0.1 is not a valid version string
version|"1.0.0-preview.1"|version: major.minor.patch without leading zeros, optionally -alpha, -beta or -rc, optionally .N|Error: 1.0.0-preview.1 is not a valid version string
license|"Zlib"|license: one of GPL, LGPL, BSD, Public, MIT, Apache|Error: Invalid value Zlib for License
releasenote|delete|releasenote: a text; ours: not empty|Error: missing field releasenote
contributors|[]|contributors: at least one haxelib user name (made like a library name)|Error: Specify at least one contributor
classPath|"src/"|classPath: a folder of the package, when given|Error: Class path `src/` not found
tags|["dialogs", 3]|tags: a list of texts, when given|Error: String expected
tags|["Dialogs", "neko", "neko"]|tags, ours: each in lower case of a name's characters, none twice|
dependencies|{"hxcpp": "4.x"}|dependencies: library names, each with a version as above or "", when given|Error: 4.x is not a valid version string
contributers|["someone"]|ours: no field haxelib does not know (a misspelt field is silently ignored)|
CASES
summary
