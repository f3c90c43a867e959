# Sourced by the zip tests: a user's machine in miniature. A fresh home folder outside the
# checkout holds a copy of the zip and a haxelib repository of its own (HAXELIB_PATH), into which
# `haxelib install` installs the zip: no dev link, and no folder of the checkout on any path of
# the commands run through as_user.
# Needs: zip (the package), checkout. Sets: home, repo, version, installed (the package's
# folder, as `haxelib libpath` names it); defines as_user, and expect and summary (of
# tests/common/expect.sh).
set -euo pipefail
zip=$(realpath "$zip")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
repo=$home/haxelib
mkdir -p "$repo"

# The search path of a user's shell: this one's, less anything inside the checkout.
user_path=$(tr ':' '\n' <<<"$PATH" | grep -vF "$checkout" | paste -sd: -)

# Runs a command as the user would: a clean environment naming their home and repository only
# (VAR=value arguments before the command add to it).
as_user() {
    env -i PATH="$user_path" HOME="$home" HAXELIB_PATH="$repo" "$@"
}

source "$checkout/tests/common/expect.sh"

unzip -p "$zip" haxelib.json >"$home/haxelib.json"
version=$(haxe -cp "$checkout/scripts" --run HaxelibField "$home/haxelib.json" version)
cp "$zip" "$home/"
cd "$home"
install_log=$(as_user haxelib install "vantorel-$version.zip" </dev/null 2>&1) || {
    echo "haxelib install failed:"
    echo "$install_log"
    exit 1
}
# haxelib reads the name and the version itself: one it cannot parse shows as "unknown" or 0.0.0.
expect "haxelib installs the package under its name" "$(grep -c '^Installing vantorel\.\.\.$' <<<"$install_log")" 1
expect "haxelib makes its version the current one" \
    "$(grep -c "^  Current version is now $version\$" <<<"$install_log")" 1
installed=$(as_user haxelib libpath vantorel)
