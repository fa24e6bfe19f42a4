#!/usr/bin/env bash
# Every option the program's --help names is described in the manual page (as the tag of an
# entry under OPTIONS) and in the user guide (as code in its command-line section). Prints each
# one missing and fails on any. The options come from the built program itself, so the test
# follows the usage text however it is written in the code.
set -euo pipefail
program="$1"
man_page="$2/resources/debian/reelsmith.1"
guide="$2/resources/Reelsmith.html"

if ! usage="$("$program" --help)"; then
  echo "\"$program --help\" failed" >&2
  exit 1
fi

# Options anywhere in the text ("[--add]", "-v|-a", "--help|--version"), and the first word of
# every entry of the option list, where letters without a dash ("x") stand too.
options=$(
  {
    grep -oE '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' <<<"$usage" |
      sed -E 's/^[^-]*//'
    sed -nE 's/^  ([^ ].*)$/\1/p' <<<"$usage" | sed -E 's/  .*$//' | tr ',|' '\n\n' |
      awk '{ print $1 }'
  } | grep -xE -- '-{1,2}[[:alnum:]][[:alnum:]-]*|[[:alnum:]]' | sort -u
)

# A usage text the reading above no longer understands must not pass as "nothing missing".
for expected in --help --version; do
  if ! grep -qxF -- "$expected" <<<"$options"; then
    echo "could not read the options from the usage text (no $expected):" >&2
    echo "$usage" >&2
    exit 1
  fi
done

# The words of every entry's tag under OPTIONS, with roff's "\-" as "-" and fonts dropped.
man_options=$(
  awk '/^\.SH/ { in_options = ($2 == "OPTIONS") } in_options && tag { print; tag = 0 }
       in_options && /^\.TP/ { tag = 1 }' "$man_page" |
    sed -E 's/^\.[A-Z]+ //; s/\\-/-/g; s/\\f[BIRP]//g; s/"//g' | tr ' ,|' '\n\n\n' |
    grep -v '^$' || true
)

# The guide's command-line section, up to the next heading.
guide_section=$(awk '/id="commandline"/ { inside = 1; next } inside && /<h2/ { exit }
                     inside { print }' "$guide")

missing=0
while IFS= read -r option; do
  if ! grep -qxF -- "$option" <<<"$man_options"; then
    echo "$option: no entry under OPTIONS in $man_page"
    missing=1
  fi
  if ! grep -qF -- "<code>$option</code>" <<<"$guide_section" &&
     ! grep -qF -- "<code>$option " <<<"$guide_section"; then
    echo "$option: not in the command-line section of $guide"
    missing=1
  fi
done <<<"$options"

echo "options of --help: $(tr '\n' ' ' <<<"$options")"
exit "$missing"
