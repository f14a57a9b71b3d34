#!/bin/sh
# Builds the Debian package with cpack and checks it: its files, its
# dependencies (from dpkg-shlibdeps), no maintainer scripts (installing
# registers nothing), no lintian error, and `zvds --version` and `zvds demo`
# from its unpacked files. The plug-ins expected are those of the build's
# family list (families.tsv).
# Usage: check_deb.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$work/zvds_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$work"; fail "no $deb"; }

echo "== contents"
dpkg-deb -c "$deb" | tee "$work/contents"
awk '{print $NF}' "$work/contents" | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort >"$work/actual"
files=$(awk -F '\t' 'NR > 1 { print $3 }' "$build/families.tsv")
[ -n "$files" ] || fail "no family in $build/families.tsv"
{
  echo usr/bin/zvds
  echo usr/lib/zvds/libzvds_prologix.so
  echo usr/lib/zvds/libzvds_visa_sim.so
  echo usr/lib/zvds/libzvds_visa_trace.so
  [ -e "$build/bin/libzvds_pyvisa.so" ] && echo usr/lib/zvds/libzvds_pyvisa.so
  for f in $files; do echo "usr/lib/zvds/plugins/$f"; done
  echo usr/share/doc/zvds/README.md
  echo usr/share/doc/zvds/changelog.gz
  echo usr/share/doc/zvds/copyright
  echo usr/share/man/man1/zvds.1.gz
} | LC_ALL=C sort >"$work/expected"
diff -u "$work/expected" "$work/actual" || fail "package files differ from the list"

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>=' || fail "no dependency on libc6"
if [ -e "$build/bin/libzvds_pyvisa.so" ]; then
  dpkg-deb -f "$deb" Recommends | grep -q python3-pyvisa-py || fail "pyvisa-py not recommended"
fi
dpkg-deb -f "$deb" Description | sed -n 2p | grep -q . || fail "no long description"
dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | LC_ALL=C sort >"$work/control"
printf 'control\nmd5sums\n' | diff -u - "$work/control" || fail "the package has maintainer scripts"

echo "== lintian"
status=0
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$status" = 0 ] || fail "lintian reports errors"

dpkg-deb -x "$deb" "$work/root"
zvds=$work/root/usr/bin/zvds
[ "$("$zvds" --version)" = "zvds $version" ] || fail "zvds --version"
(cd "$work" && "$zvds" demo --out "$work/demo" >"$work/demo.log" 2>&1) ||
  { cat "$work/demo.log"; fail "zvds demo from the package's files"; }
echo "package in order"
