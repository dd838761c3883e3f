#!/bin/sh
# loramenu --check against the reports that the README shows: the sample
# collection, a folder with problems and one with LF line ends. Each README example is a
# fenced block after a "<!-- check report: NAME -->" line, the command
# first and then its output, which must be exactly what the binary prints.
# The check must not take the terminal: without one it says nothing on
# standard error.
#
#   check_report_test.sh LORAMENU SOURCE_DIR
set -u
loramenu=$1; source=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { printf "FAIL: %s\n" "$*"; failures=$((failures + 1)); }
export LC_ALL=C.UTF-8

# The README block of one example, without its fences.
example() {
  awk -v mark="<!-- check report: $1 -->" '
    $0 == mark { found = 1; next }
    found && /^```/ { if (open) exit; open = 1; next }
    open { print }' "$source/README.md"
}

# compare NAME DIR STATUS: runs the example's command in DIR.
compare() {
  name=$1; dir=$2; status=$3
  example "$name" >"$tmp/$name.expected"
  command=$(head -n 1 "$tmp/$name.expected")
  case "$command" in
    '$ loramenu --check '*) ;;
    *) fail "$name: no example in the README (first line '$command')"; return ;;
  esac
  tail -n +2 "$tmp/$name.expected" >"$tmp/$name.want"
  # shellcheck disable=SC2086 # the example's arguments, split as a shell would
  (cd "$dir" && setsid "$loramenu" ${command#'$ loramenu '} </dev/null >"$tmp/$name.out" 2>"$tmp/$name.err")
  got=$?
  [ "$got" -eq "$status" ] || fail "$name: status $got, expected $status"
  cmp -s "$tmp/$name.out" "$tmp/$name.want" ||
    fail "$name: the report differs from the README's:
$(diff "$tmp/$name.want" "$tmp/$name.out")"
  [ ! -s "$tmp/$name.err" ] || fail "$name: standard error: $(cat "$tmp/$name.err")"
}

compare examples "$source/examples" 0

mkdir "$tmp/mine"
printf 'Installation guide,installation-guide.txt,2\r\nPlay the game,./game,1\r\nRead me,README.TXT,2\r\nGuide,INSTAL~1.TXT,2\r\n\r\n' \
  >"$tmp/mine/LORAMENU.CMD"
: >"$tmp/mine/installation-guide.txt"
: >"$tmp/mine/readme.txt"
compare mine "$tmp" 1

mkdir "$tmp/lf"
printf 'Read the manual,MANUAL.DOC,2\nList the files,FILES.LST,3\nToday,date,1\n' >"$tmp/lf/LORAMENU.CMD"
: >"$tmp/lf/MANUAL.DOC"
: >"$tmp/lf/FILES.LST"
compare lf "$tmp" 1

[ "$failures" -eq 0 ] && echo "check reports: as the README shows them"
exit "$failures"
