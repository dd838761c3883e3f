#!/bin/sh
# The Debian package as a distribution would take it: its control fields and
# the libraries it depends on, its exact file list, the copyright file and
# changelog Debian reads, its maintainer scripts, and the program in it
# stripped, hardened and answering with the project's version; then lintian
# and hardening-check where they are installed. Exits 77 (skipped) where the
# Debian tools are missing.
#
#   package_test.sh PACKAGE_DIR VERSION SOURCE_DIR CXX
set -u
dir=$1; version=$2; source_dir=$3; cxx=$4
for tool in dpkg dpkg-deb dpkg-parsechangelog readelf; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
arch=$(dpkg --print-architecture)
deb=$dir/loramenu_${version}_$arch.deb
[ -f "$deb" ] || { echo "FAIL: no package $deb: $(ls "$dir")"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = loramenu ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
# Compressed documents are read through the system's zlib.
case "$(field Depends)" in *zlib1g*) ;; *) fail "Depends without zlib1g: $(field Depends)" ;; esac

dpkg-deb -x "$deb" "$tmp/root"
program=$tmp/root/usr/bin/loramenu
doc=$tmp/root/usr/share/doc/loramenu

# Every library the program loads comes from a package that Depends names.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  owner=$(dpkg -S "*/$library" 2>/dev/null | sed -n "s/^\([^:]*\):$arch: .*/\1/p" | head -n 1)
  if [ -z "$owner" ]; then
    fail "no installed package holds $library, which the program needs"
  else
    printf '%s\n' "$depends" | grep -qx "$owner" || fail "Depends lacks $owner for $library: $(field Depends)"
  fi
done

# Exactly these files, and no others.
{
  echo ./usr/bin/loramenu
  echo ./usr/share/man/man1/loramenu.1.gz
  echo ./usr/share/doc/loramenu/copyright
  echo ./usr/share/doc/loramenu/changelog.gz
  for f in "$source_dir"/examples/collection/*; do echo "./usr/share/doc/loramenu/examples/${f##*/}"; done
} | sort >"$tmp/files.want"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort >"$tmp/files"
cmp -s "$tmp/files" "$tmp/files.want" || fail "the package's files differ: $(diff "$tmp/files.want" "$tmp/files")"
dpkg-deb -c "$deb" | awk '{ print $2 }' | grep -qvx root/root && fail "files not owned by root: $(dpkg-deb -c "$deb")"

[ "$("$program" --version)" = "loramenu $version" ] || fail "the packaged program's version"
gzip -t "$tmp/root/usr/share/man/man1/loramenu.1.gz" || fail "the manual page is not gzip"

# The copyright file: machine-readable, its licence paragraph the text of
# LICENSE word for word, under LICENSE's holder.
copyright=$doc/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright: not the machine-readable format: $(head -n 1 "$copyright")"
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
grep -qx "Copyright: $holder" "$copyright" || fail "copyright: no 'Copyright: $holder'"
sed -n '/^Copyright (c) /,$p' "$source_dir/LICENSE" | tail -n +3 >"$tmp/license.want"
awk 'licence && /^ / { print ($0 == " .") ? "" : substr($0, 2); next } { licence = ($0 == "License: Expat") }' \
  "$copyright" >"$tmp/license"
cmp -s "$tmp/license" "$tmp/license.want" ||
  fail "copyright: the Expat text differs from LICENSE: $(diff "$tmp/license.want" "$tmp/license")"

# The changelog: one entry for each release in NEWS.md, the newest this one.
changelog=$doc/changelog.gz
gzip -dc "$changelog" >"$tmp/changelog" || fail "changelog.gz is not gzip"
parsed=$(dpkg-parsechangelog -l "$tmp/changelog" --all 2>&1) || fail "changelog: $parsed"
[ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" = "$version" ] ||
  fail "changelog: the newest entry is not $version"
[ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Source)" = loramenu ] || fail "changelog: not loramenu's"
releases=$(grep -c '^## ' "$source_dir/NEWS.md")
entries=$(dpkg-parsechangelog -l "$tmp/changelog" --all --format rfc822 | grep -c '^Version: ')
[ "$entries" -eq "$releases" ] || fail "changelog: $entries entries for the $releases releases of NEWS.md"

# The maintainer scripts, executable, as dpkg runs them.
dpkg-deb --ctrl-tarfile "$deb" | tar -tvf - >"$tmp/control"
for script in postinst postrm; do
  grep -Eq "^-rwxr-xr-x .* \./$script\$" "$tmp/control" || fail "no executable $script: $(cat "$tmp/control")"
done

# Hardened as the release build makes it, read from the binary itself.
readelf -S "$program" >"$tmp/sections"
grep -q '\.symtab' "$tmp/sections" && fail "the packaged program is not stripped"
grep -q '\.comment' "$tmp/sections" && fail "the packaged program has a .comment section"
readelf -d "$program" >"$tmp/dynamic"
grep -q '(FLAGS_1).*PIE' "$tmp/dynamic" || fail "not a position-independent executable"
grep -q '(FLAGS).*BIND_NOW' "$tmp/dynamic" || fail "relocations not bound at start (-z now)"
readelf -lW "$program" | grep -q GNU_RELRO || fail "no read-only relocations (-z relro)"
readelf --dyn-syms -W "$program" >"$tmp/symbols"
grep -q ' __stack_chk_fail' "$tmp/symbols" || fail "no stack protector"
grep -Eq ' __[a-z_]+_chk(@|$)' "$tmp/symbols" || fail "no fortified function"
# The C++ library's assertions compiled in: an index out of range aborts.
grep -aqF '__n < this->size()' "$program" || fail "no C++ library assertions (_GLIBCXX_ASSERTIONS)"
# Control-flow protection marks every function an indirect branch may reach;
# the whole program carries the mark only where the C library's start files
# do too.
cet=yes
case "$arch" in
  amd64)
    objdump -d --no-show-raw-insn "$program" >"$tmp/code" 2>/dev/null || fail "objdump cannot read the program"
    grep -q endbr64 "$tmp/code" || fail "no control-flow protection (-fcf-protection)"
    # Stack clash protection: a frame of a page or more is taken a page at a
    # time, each page touched as it is taken (hardening-check knows only
    # the loop that larger frames get).
    awk '
      probe_due { if ($0 !~ /orq? +\$0x0,\(%rsp\)/) { print "an unprobed page at " at; bad = 1 }; probe_due = 0 }
      /sub +\$0x[0-9a-f]+,%rsp$/ {
        match($0, /\$0x[0-9a-f]+/); size = substr($0, RSTART + 3, RLENGTH - 3)
        if (length(size) == 16 && size ~ /^[89a-f]/) next
        if (length(size) > 4 || (length(size) == 4 && size != "1000")) { print "an unprobed frame of 0x" size " at " $1; bad = 1 }
        else if (size == "1000") { probe_due = 1; at = $1 }
      }
      END { exit bad }' "$tmp/code" >"$tmp/clash" || fail "no stack clash protection: $(cat "$tmp/clash")"
    readelf -n "$("$cxx" -print-file-name=Scrt1.o)" 2>/dev/null | grep -q 'IBT, SHSTK' || cet=no
    if [ "$cet" = yes ]; then
      readelf -n "$program" | grep -q 'IBT, SHSTK' || fail "the program is not marked for IBT and SHSTK"
    fi ;;
esac

if command -v hardening-check >/dev/null 2>&1; then
  # Where the start files lack the mark, no program linked here can carry it.
  if [ "$cet" = yes ]; then hardening-check "$program"; else hardening-check --nocfprotection "$program"; fi ||
    fail "hardening-check"
else
  echo "hardening-check (devscripts) is not installed: not run"
fi

if command -v lintian >/dev/null 2>&1; then
  lintian --pedantic -I --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>"$tmp/lintian.err"
  cat "$tmp/lintian"
  grep -E '^[EW]: ' "$tmp/lintian" >/dev/null && fail "lintian reports errors or warnings"
  grep -v 'running with root privileges' "$tmp/lintian.err" | grep . && fail "lintian could not check the package"
else
  echo "lintian is not installed: not run"
fi

[ "$failures" -eq 0 ] && echo "package: all cases passed"
exit "$failures"
