#!/bin/sh
# The real binary's command line: each case gives the arguments, the exit
# status, and what standard output and standard error must hold; none of
# them may start the menu.
#
#   command_line_test.sh LORAMENU VERSION
set -u
loramenu=$1; version=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
usage="Usage: loramenu [--check] [DIR] | --help | --version"

# check NAME STATUS OUT ERR -- ARGS...: OUT and ERR are the exact texts, or
# after a "+" lines that must each be found in it.
check() {
  name=$1; status=$2; out=$3; err=$4; shift 5
  "$loramenu" "$@" <"$tmp/keys" >"$tmp/out" 2>"$tmp/err"
  got=$?
  [ "$got" -eq "$status" ] || fail "$name: status $got, expected $status"
  for stream in out err; do
    eval "want=\$$stream"
    text=$(cat "$tmp/$stream")
    case "$want" in
      +*)
        while IFS= read -r line; do
          grep -qF -- "$line" "$tmp/$stream" || fail "$name: standard $stream lacks '$line': '$text'"
        done <<LINES
${want#+}
LINES
        ;;
      *) [ "$text" = "$want" ] || fail "$name: standard $stream is '$text', expected '$want'" ;;
    esac
  done
}
# Keys that would leave the menu at once, should an argument start it.
printf 'q' >"$tmp/keys"

check unknown-long 2 "" "loramenu: unknown option '--nope'
$usage" -- --nope
check unknown-short 2 "" "loramenu: unknown option '-x'
$usage" -- -x
check second-operand 2 "" "loramenu: unexpected argument 'more'
$usage" -- docs more
# A directory to start in that cannot be one: named, and nothing started.
mkdir "$tmp/locked"; chmod 0 "$tmp/locked"; : >"$tmp/file.txt"
check missing-dir 2 "" "loramenu: cannot start in '$tmp/none': No such file or directory" -- "$tmp/none"
check not-a-dir 2 "" "loramenu: cannot start in '$tmp/file.txt': Not a directory" -- "$tmp/file.txt"
check empty-dir-name 2 "" "loramenu: cannot start in '': No such file or directory" -- ""
if [ "$(id -u)" -ne 0 ]; then
  check locked-dir 2 "" "loramenu: cannot start in '$tmp/locked': Permission denied" -- "$tmp/locked"
fi
chmod 700 "$tmp/locked"
# A folder's name may hold any byte but NUL: echoed, its controls are
# escaped, on standard error and in the check's report on standard output.
odd=$(printf 'odd\033]0;owned\007\033[2J')
shown='odd\x1B]0;owned\x07\x1B[2J'
check escaped-missing-dir 2 "" "loramenu: cannot start in '$tmp/$shown': No such file or directory" -- "$tmp/$odd"
mkdir "$tmp/$odd"
check escaped-check-dir 1 "+$tmp/$shown/LORAMENU.CMD, as the menu reads it:
$tmp/$shown/LORAMENU.CMD: error: cannot be opened" "" -- --check "$tmp/$odd"
grep -q "$(printf '\033')" "$tmp/out" && fail "escaped-check-dir: an ESC reached standard output"
# Given a command as a shell is (ssh host cmd, su -c), it says what it is.
check dash-c 2 "" "loramenu is a menu, not a command shell: -c is not accepted" -- -c "ls -l"
# The check takes the same directory, and refuses the same way.
check check-missing-dir 2 "" "loramenu: cannot start in '$tmp/none': No such file or directory" -- --check "$tmp/none"
check check-two-dirs 2 "" "loramenu: unexpected argument 'more'
$usage" -- --check docs more
check check-valued 2 "" "loramenu: option '--check' takes no value
$usage" -- --check=docs
check help 0 "+$usage
  --check
  -h, --help
  -V, --version
man loramenu" "" -- --help
check help-short 0 "+$usage" "" -- -h
check version 0 "loramenu $version" "" -- --version
check version-short 0 "loramenu $version" "" -- -V

# An answer that cannot be written is an error, not a silent success.
for option in --help --version; do
  "$loramenu" "$option" >/dev/full 2>"$tmp/err"; got=$?
  [ "$got" -eq 1 ] || fail "$option >/dev/full: status $got"
  grep -q "^loramenu: cannot write to standard output: " "$tmp/err" ||
    fail "$option >/dev/full: no message: $(cat "$tmp/err")"
  "$loramenu" "$option" >&- 2>/dev/null; got=$?
  [ "$got" -eq 1 ] || fail "$option with standard output closed: status $got"
done
"$loramenu" --check "$tmp" >/dev/full 2>"$tmp/err"; got=$?
[ "$got" -eq 1 ] && grep -q "^loramenu: cannot write to standard output: " "$tmp/err" ||
  fail "--check >/dev/full: status $got, $(cat "$tmp/err")"
"$loramenu" --check "$tmp" >&- 2>"$tmp/err"; got=$?
[ "$got" -eq 1 ] && grep -q "^loramenu: cannot write to standard output: " "$tmp/err" ||
  fail "--check with standard output closed: status $got, $(cat "$tmp/err")"

[ "$failures" -eq 0 ] && echo "command line: all cases passed"
exit "$failures"
