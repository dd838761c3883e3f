#!/bin/sh
# make install as a user runs it: into PREFIX, into a second PREFIX given
# later, and under DESTDIR; each time the stripped program, the compressed
# manual page with the program's version, the copyright file and changelog,
# and the sample collection.
#
#   install_test.sh SOURCE_DIR RELEASE_BUILD_DIR VERSION
set -u
source_dir=$1; build=$2; version=$3
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Run as from a shell, not as part of whatever make started this test.
make_install() { env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$source_dir" install RELEASE_BUILD="$build" JOBS=2 "$@" >"$tmp/log" 2>&1 ||
  { fail "make install $*: $(cat "$tmp/log")"; }; }

expected_files() {
  echo bin/loramenu
  echo share/man/man1/loramenu.1.gz
  echo share/doc/loramenu/copyright
  echo share/doc/loramenu/changelog.gz
  for f in "$source_dir"/examples/collection/*; do echo "share/doc/loramenu/examples/$(basename "$f")"; done
}

# check ROOT: the installed tree under ROOT.
check() {
  root=$1
  got=$(cd "$root" 2>/dev/null && find . -type f | sed 's|^\./||' | sort)
  [ "$got" = "$(expected_files | sort)" ] || fail "$root holds: $got"
  [ -x "$root/bin/loramenu" ] || { fail "$root/bin/loramenu is missing"; return; }
  [ "$("$root/bin/loramenu" --version)" = "loramenu $version" ] || fail "$root/bin/loramenu --version"
  if command -v readelf >/dev/null 2>&1; then
    readelf -S "$root/bin/loramenu" | grep -q '\.symtab' && fail "$root/bin/loramenu is not stripped"
  fi
  gzip -dc "$root/share/man/man1/loramenu.1.gz" | grep -q "^\.TH LORAMENU 1 .*\"loramenu $version\"" ||
    fail "$root: the manual page lacks the version"
  cmp -s "$root/share/doc/loramenu/examples/LORAMENU.CMD" "$source_dir/examples/collection/LORAMENU.CMD" ||
    fail "$root: the sample command file differs"
}

make_install PREFIX="$tmp/first"
check "$tmp/first"
make_install PREFIX="$tmp/second"
check "$tmp/second"
make_install PREFIX=/usr DESTDIR="$tmp/stage"
check "$tmp/stage/usr"

[ "$failures" -eq 0 ] && echo "make install: all cases passed"
exit "$failures"
