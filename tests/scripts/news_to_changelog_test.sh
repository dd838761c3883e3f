#!/bin/sh
# tools/news-to-changelog: a NEWS.md of two releases written out exactly as
# Debian's changelog, and each kind of NEWS.md it must refuse, with the line
# it names. Exits 77 (skipped) without dpkg-parsechangelog.
#
#   news_to_changelog_test.sh NEWS_TO_CHANGELOG
set -u
tool=$1
command -v dpkg-parsechangelog >/dev/null 2>&1 || { echo "dpkg-parsechangelog is not installed"; exit 77; }
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
maintainer="Some One <one@example.invalid>"

cat >"$tmp/NEWS.md" <<'NEWS'
# News

Text of the file's own, and even a list of its own, is left out:

- not a change

## 2.0.0 (2024-02-29)

- The first change of `2.0.0`,
  on two lines.

- A second change.

## 1.9.0 (1999-12-31)

- The only change.
NEWS
cat >"$tmp/want" <<WANT
pkg (2.0.0) unstable; urgency=medium

  * The first change of 2.0.0,
    on two lines.
  * A second change.

 -- $maintainer  Thu, 29 Feb 2024 00:00:00 +0000

pkg (1.9.0) unstable; urgency=medium

  * The only change.

 -- $maintainer  Fri, 31 Dec 1999 00:00:00 +0000
WANT
sh "$tool" "$tmp/NEWS.md" pkg 2.0.0 "$maintainer" >"$tmp/got" 2>"$tmp/err" || fail "a good NEWS.md refused: $(cat "$tmp/err")"
cmp -s "$tmp/got" "$tmp/want" || fail "the changelog differs: $(diff "$tmp/want" "$tmp/got")"
parsed=$(dpkg-parsechangelog -l "$tmp/got" --all --format rfc822 2>&1) || fail "dpkg-parsechangelog: $parsed"
[ "$(printf '%s\n' "$parsed" | grep -c '^Version: ')" -eq 2 ] || fail "dpkg-parsechangelog reads: $parsed"

# The trailer's day of the week, against the date tool where it reads dates:
# a day in every month, across century and leap years.
if date -u -d 2000-01-01 >/dev/null 2>&1; then
  for day in 1900-03-01 2000-02-29 2000-03-01 2026-01-31 2026-04-15 2026-05-20 2026-06-01 \
    2026-07-04 2026-08-31 2026-09-09 2026-10-10 2026-11-30 2026-12-22 2100-02-28; do
    printf '## 1.0 (%s)\n\n- A change.\n' "$day" >"$tmp/day.md"
    got=$(sh "$tool" "$tmp/day.md" pkg 1.0 "$maintainer" | tail -n 1)
    want=" -- $maintainer  $(LC_ALL=C date -u -d "$day" '+%a, %d %b %Y') 00:00:00 +0000"
    [ "$got" = "$want" ] || fail "$day: '$got', not '$want'"
  done
fi

# refused NAME TEXT VERSION LINE MESSAGE: a NEWS.md of TEXT (printf's
# escapes) with VERSION is refused, naming LINE and MESSAGE.
refused() {
  printf "$2" >"$tmp/bad.md"
  if sh "$tool" "$tmp/bad.md" pkg "$3" "$maintainer" >"$tmp/out" 2>"$tmp/err"; then
    fail "$1: accepted"
  else
    grep -qF "bad.md:$4: $5" "$tmp/err" || fail "$1: the message is: $(cat "$tmp/err")"
  fi
}
long=$(printf '%077d' 0)
refused "the newest release is not the version" '## 1.0 (2020-01-01)\n\n- A change.\n' 1.1 \
  1 "the newest release is 1.0, the version 1.1"
refused "a heading without its date" '## 1.0 - 2020-01-01\n\n- A change.\n' 1.0 1 "a release heading is"
refused "text outside an item" '## 1.0 (2020-01-01)\n\nA paragraph.\n' 1.0 3 "in a release only items"
refused "an item indented" '## 1.0 (2020-01-01)\n\n   - An item.\n' 1.0 3 "in a release only items"
refused "a continuation with no item" '## 1.0 (2020-01-01)\n\n  more\n' 1.0 3 "in a release only items"
refused "a release without a change" '## 1.1 (2020-01-02)\n\n## 1.0 (2020-01-01)\n\n- A change.\n' 1.1 \
  3 "release 1.1 lists no change"
refused "no release" '# News\n\n- Nothing released.\n' 1.0 0 "no release heading"
refused "a line too long" "## 1.0 (2020-01-01)\\n\\n- $long\\n" 1.0 3 "the changelog line is 81 characters"

[ "$failures" -eq 0 ] && echo "news-to-changelog: all cases passed"
exit "$failures"
