#!/usr/bin/env bash
# Installs a build into a scratch folder and checks what a desktop expects of it: the program,
# its resource files where it looks for them, a valid desktop entry and AppStream file, and
# the icon they name.  Usage: check-install.sh <build folder> <application id>
set -euo pipefail
build="$1"
id="$2"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
prefix="$root/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for file in bin/reelsmith share/reelsmith/Dark.vsf share/reelsmith/Reelsmith.html \
            "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
            "share/icons/hicolor/scalable/apps/$id.svg"; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/reelsmith" ] || fail "the program is not executable"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "AppStream metainfo"

entry="$prefix/share/applications/$id.desktop"
grep -qx "Icon=$id" "$entry" || fail "the desktop entry names another icon"
grep -qx 'Exec=reelsmith --add %F' "$entry" || fail "Open with does not add files"
grep -q '^MimeType=.*video/mp4;' "$entry" || fail "no video types in the desktop entry"
echo "installed layout OK"
