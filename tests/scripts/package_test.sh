#!/bin/sh
# The Debian package of the build: its control fields, its file list, and
# the program in it stripped and answering with the project's version.
# Exits 77 (skipped) where the Debian tools are missing.
#
#   package_test.sh BUILD_DIR VERSION
set -u
build=$1; version=$2
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }
deb=$(ls "$tmp"/*.deb)
[ "$(basename "$deb")" = "loramenu_${version}_$(dpkg --print-architecture).deb" ] || fail "package file $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = loramenu ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
case "$(field Depends)" in "libc6 (>= "*) ;; *) fail "Depends: $(field Depends)" ;; esac
# Compressed documents are read through the system's zlib.
case "$(field Depends)" in *zlib1g*) ;; *) fail "Depends without zlib1g: $(field Depends)" ;; esac
[ -n "$(field Maintainer)" ] || fail "no Maintainer"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)
for want in ./usr/bin/loramenu ./usr/share/man/man1/loramenu.1.gz \
  ./usr/share/doc/loramenu/examples/LORAMENU.CMD ./usr/share/doc/loramenu/examples/MANUAL.DOC; do
  printf '%s\n' "$files" | grep -qx "$want" || fail "the package lacks $want: $files"
done
printf '%s\n' "$files" | grep -v -e '^\./usr/bin/' -e '^\./usr/share/man/man1/' \
  -e '^\./usr/share/doc/loramenu/' | grep . && fail "files outside the expected places"

dpkg-deb -x "$deb" "$tmp/root"
[ "$("$tmp/root/usr/bin/loramenu" --version)" = "loramenu $version" ] || fail "the packaged program's version"
if command -v readelf >/dev/null 2>&1; then
  readelf -S "$tmp/root/usr/bin/loramenu" | grep -q '\.symtab' && fail "the packaged program is not stripped"
fi
gzip -t "$tmp/root/usr/share/man/man1/loramenu.1.gz" || fail "the manual page is not gzip"

[ "$failures" -eq 0 ] && echo "package: all cases passed"
exit "$failures"
