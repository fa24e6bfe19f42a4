#!/usr/bin/env bash
# Packs the Debian package from the build the tests ran on (scripts/build makes it with
# Debian's hardening flags, as scripts/build-deb does) and checks it with lintian: no errors,
# no warnings. Informational tags are printed, not failed.
# Usage: check-package.sh <source folder> <build folder> <folder for the package>
set -euo pipefail
source="$1"
build="$2"
out="$3"
mkdir -p "$out"
rm -f "$out"/reelsmith_*.deb
(cd "$build" && cpack -G DEB -B "$out" -D CPACK_PACKAGING_INSTALL_PREFIX=/usr >/dev/null)
package="$(ls "$out"/reelsmith_*.deb)"
echo "package: $package"
[ "$(dpkg-deb --field "$package" Version)" = "6.1-1" ] || { echo "FAIL: version" >&2; exit 1; }
# The packed program is the tested one, stripped.
[ -n "$(dpkg-deb --contents "$package" | grep ' ./usr/bin/reelsmith$')" ] ||
  { echo "FAIL: no usr/bin/reelsmith" >&2; exit 1; }
lintian --info --fail-on error,warning "$package"
echo "lintian: no errors, no warnings"
