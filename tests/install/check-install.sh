#!/usr/bin/env bash
# Installs a build into a scratch folder and checks what a desktop expects of it: the program,
# its resource files where it looks for them, a valid desktop entry and AppStream file, the
# icon they name, the list documents' type, the manual page and the licence terms.
# Usage: check-install.sh <build folder> <application id>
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
            "share/icons/hicolor/scalable/apps/$id.svg" "share/mime/packages/$id.xml" \
            share/man/man1/reelsmith.1.gz share/doc/reelsmith/copyright \
            share/doc/reelsmith/changelog.Debian.gz; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/reelsmith" ] || fail "the program is not executable"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "AppStream metainfo"

entry="$prefix/share/applications/$id.desktop"
grep -qx "Icon=$id" "$entry" || fail "the desktop entry names another icon"
grep -qx 'Exec=reelsmith --add %F' "$entry" || fail "Open with does not add files"
for type in video/mp4 video/webm video/x-m4v video/ogg application/vnd.rn-realmedia-vbr \
            application/x-reelsmith-filelist; do
  grep -q "^MimeType=.*$type;" "$entry" || fail "$type is not in the desktop entry"
done
grep -qx 'StartupWMClass=Reelsmith' "$entry" || fail "no StartupWMClass matching the window"
grep -q '<project_license>GPL-2.0-or-later</project_license>' \
  "$prefix/share/metainfo/$id.metainfo.xml" || fail "the AppStream licence is not GPL-2.0-or-later"

# A ".fls" document in any letter case is a list document for the desktop.
update-mime-database "$prefix/share/mime" || fail "the list document type is not accepted"
grep -qi '^application/x-reelsmith-filelist:\*\.fls$' "$prefix/share/mime/globs" ||
  fail "\".fls\" is not the list documents' type"

# The manual page reads without warnings and tells the exit statuses.
manual="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/reelsmith.1.gz" 2>&1)"
echo "$manual" | grep -q 'EXIT STATUS' || fail "the manual page has no exit statuses"
if echo "$manual" | grep -q '^troff\|^man:\|warning'; then fail "the manual page: $manual"; fi
echo "installed layout OK"
