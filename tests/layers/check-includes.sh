#!/usr/bin/env bash
# Includes run only downwards: a folder of src/ may include its own headers and those of the
# folders below it, never one above. Prints every include that runs up and fails on any that
# is not in the list of those still to be moved (which only ever shrinks). Fails too on an
# entry at the repository's root that is not one of the expected ones (a stray redirect's
# file, say).
set -euo pipefail
root="$1"
src="$root/src"

expected_at_root=(
  .ci .clang-format .git .gitignore CMakeLists.txt COPYING README.md
  bench cmake docs fuzz resources scripts src tests
)
status=0
# What a checkout holds at its root: tracked files and new ones not ignored (so a build
# folder is no stray entry); without git, every entry but build folders.
if git -C "$root" rev-parse --show-toplevel >/dev/null 2>&1; then
  entries=$(git -C "$root" ls-files --cached --others --exclude-standard | cut -d/ -f1 | sort -u)
else
  entries=$(cd "$root" && ls -A | grep -v '^build')
fi
while IFS= read -r entry; do
  [ -n "$entry" ] || continue
  known=0
  for expected in "${expected_at_root[@]}"; do
    [ "$entry" = "$expected" ] && known=1
  done
  [ "$known" = 1 ] || { echo "not expected at the repository's root: $entry"; status=1; }
done <<< "$entries"

# From the top down. Folders on one line stand side by side: none includes another.
layers=(
  "app"
  "cli"
  "watch"
  "jobs burn inspect update"
  "settings"
  "profiles"
  "filelist"
  "platform"
  "common"
)

# Includes that still run up, as "file -> folder". Each goes when its code moves to where it
# belongs; a new one fails the test.
still_to_move=(
)

level_of() {
  local i
  for i in "${!layers[@]}"; do
    for folder in ${layers[$i]}; do
      [ "$folder" = "$1" ] && { echo "$i"; return; }
    done
  done
  echo -1
}

upward=()
while IFS= read -r file; do
  relative="${file#"$src"/}"
  own="${relative%%/*}"
  own_level=$(level_of "$own")
  [ "$own_level" -ge 0 ] || { echo "folder not in the layers: $own" >&2; exit 1; }
  while IFS= read -r target; do
    [ "$target" = "$own" ] && continue
    target_level=$(level_of "$target")
    [ "$target_level" -ge 0 ] || continue # a header of a library, not a folder of ours
    if [ "$target_level" -le "$own_level" ]; then
      upward+=("$relative -> $target")
    fi
  done < <(sed -n 's/^#include "\([a-z]*\)\/.*/\1/p' "$file" | sort -u)
done < <(find "$src" -name '*.cpp' -o -name '*.h' | sort)

for arrow in "${upward[@]}"; do
  known=0
  for allowed in "${still_to_move[@]}"; do
    [ "$arrow" = "$allowed" ] && known=1
  done
  if [ "$known" = 0 ]; then
    echo "include runs up: $arrow"
    status=1
  fi
done
for allowed in "${still_to_move[@]}"; do
  found=0
  for arrow in "${upward[@]}"; do
    [ "$arrow" = "$allowed" ] && found=1
  done
  [ "$found" = 1 ] || { echo "moved down, take it off the list: $allowed"; status=1; }
done
echo "${#upward[@]} includes run up (${#still_to_move[@]} still to move)"
exit "$status"
