#!/bin/sh
# make package into a directory of the tests' own, for the tests of the
# package to read. Exits 77 (skipped) where the Debian tools are missing.
#
#   make_package.sh BUILD_DIR OUT_DIR
set -u
build=$1; out=$2
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
