#!/usr/bin/env bash
# Builds the Debian package (a release build of its own, with Debian's hardening flags) and
# checks it with lintian: no errors, no warnings. Informational tags are printed, not failed.
# Usage: check-package.sh <source folder> <build folder for the package>
set -euo pipefail
source="$1"
build="$2"
package="$("$source/scripts/build-deb" "$build" | tail -n 1)"
echo "package: $package"
[ "$(dpkg-deb --field "$package" Version)" = "6.1-1" ] || { echo "FAIL: version" >&2; exit 1; }
lintian --info --fail-on error,warning "$package"
echo "lintian: no errors, no warnings"
