#!/bin/sh
# The folders of src/ include each other in one direction only: a folder may
# include the folders below it in this list, never one beside or above it.
# main.cpp, on top, alone includes host/.
#
#   include_direction_test.sh SOURCE_DIR
set -eu
src=${1:?usage: include_direction_test.sh SOURCE_DIR}/src

# Bottom first. Folders on one line are peers and may not include each other.
layers='errors
console
commands
state
title
menu actions
control
host'

level() {
  printf '%s\n' "$layers" | awk -v folder="$1" '{ for (i = 1; i <= NF; i++) if ($i == folder) { print NR; exit } }'
}

status=0
for file in $(cd "$src" && find . -name '*.cpp' -o -name '*.hpp' | sed 's|^\./||' | sort); do
  case "$file" in
    */*) from=${file%%/*} ;;
    *) from=main ;;
  esac
  if [ "$from" = main ]; then
    from_level=99
  else
    from_level=$(level "$from")
    if [ -z "$from_level" ]; then
      echo "$file: the folder $from has no place in the layers of this check"
      status=1
      continue
    fi
  fi
  for to in $(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)/.*|\1|p' "$src/$file" | sort -u); do
    [ "$to" = "$from" ] && continue
    to_level=$(level "$to")
    if [ -z "$to_level" ]; then
      echo "$file includes $to/, which has no place in the layers of this check"
      status=1
    elif [ "$to" = host ] && [ "$from" != main ]; then
      echo "$file includes host/: only main.cpp may"
      status=1
    elif [ "$to_level" -ge "$from_level" ]; then
      echo "$file includes $to/, which is not below $from/"
      status=1
    fi
  done
done
[ "$status" -eq 0 ] &&
  echo "src/ includes in one direction: $(printf '%s' "$layers" | sed 's/ /, /g' | tr '\n' '<' | sed 's/</ < /g') < main.cpp"
exit "$status"
