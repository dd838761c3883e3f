#!/bin/sh
# The manual page through mandoc's and groff's checks: any message, down to
# mandoc's style notes, fails. Exits 77 (skipped) where neither is installed.
#
#   man_page_test.sh PAGE
set -u
page=$1
ran=0; failures=0
if command -v mandoc >/dev/null 2>&1; then
  ran=1
  out=$(mandoc -Tlint -W style "$page" 2>&1)
  [ -z "$out" ] || { echo "mandoc -Tlint:"; echo "$out"; failures=$((failures + 1)); }
fi
if command -v groff >/dev/null 2>&1; then
  ran=1
  out=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$out" ] || { echo "groff -man -ww:"; echo "$out"; failures=$((failures + 1)); }
fi
[ "$ran" -eq 1 ] || { echo "neither mandoc nor groff is installed"; exit 77; }
[ "$failures" -eq 0 ] && echo "manual page: clean"
exit "$failures"
