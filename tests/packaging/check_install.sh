#!/bin/sh
# Installs the build into a temporary prefix and uses it as a user would: the
# installed files and nothing else (no test plug-in), the plug-ins without a
# soname, `zvds --version`, `zvds demo` with the simulator from its installed
# place, short names found in lib/zvds/plugins/, and registration of the
# installed plug-ins.
# Usage: check_install.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

plugins="lc9350 rhx4402 rhx6000 rvt8800 tds300"
{
  echo bin/zvds
  echo lib/zvds/libzvds_visa_sim.so
  echo lib/zvds/libzvds_visa_trace.so
  [ -e "$build/bin/libzvds_pyvisa.so" ] && echo lib/zvds/libzvds_pyvisa.so
  for p in $plugins; do echo "lib/zvds/plugins/libdso_$p.so"; done
  echo share/doc/zvds/README.md
  echo share/doc/zvds/changelog.gz
  echo share/doc/zvds/copyright
  echo share/man/man1/zvds.1.gz
} | LC_ALL=C sort >"$work/expected"
(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/actual"
diff -u "$work/expected" "$work/actual" || fail "installed files differ from the list"

for p in $plugins; do
  if readelf -d "$prefix/lib/zvds/plugins/libdso_$p.so" | grep -q SONAME; then
    fail "libdso_$p.so has a soname"
  fi
done
gzip -t "$prefix/share/man/man1/zvds.1.gz" "$prefix/share/doc/zvds/changelog.gz"

zvds=$prefix/bin/zvds
[ "$("$zvds" --version)" = "zvds $version" ] || fail "zvds --version says '$("$zvds" --version)'"

# From a folder of its own, away from the build tree.
cd "$work"
"$zvds" demo --out "$work/demo" >"$work/demo.log" 2>&1 || { cat "$work/demo.log"; fail "zvds demo"; }
for base in lc9350-DEV1 lc9350-DEV2 rhx4402-DEV3 rhx6000-DEV4 tds300-DEV5 rvt8800-DEV6; do
  [ -s "$work/demo/$base.csv" ] && [ -s "$work/demo/$base.svg" ] || fail "demo wrote no $base files"
done

"$zvds" probe rvt8800 DEV6 --sim --json >"$work/probe.json"
grep -q "\"plugin\": \"$prefix/lib/zvds/plugins/libdso_rvt8800.so\"" "$work/probe.json" ||
  { cat "$work/probe.json"; fail "the short name did not find the installed plug-in"; }

if [ -e "$build/bin/libzvds_pyvisa.so" ]; then
  "$zvds" doctor --visa pyvisa >"$work/doctor.txt" || true
  grep -q "^VISA library (--visa pyvisa): $prefix/lib/zvds/libzvds_pyvisa.so$" "$work/doctor.txt" ||
    { cat "$work/doctor.txt"; fail "zvds doctor did not find the installed libzvds_pyvisa.so"; }
fi

export ZVDS_REGISTRY_DIR="$work/registry"
mkdir "$ZVDS_REGISTRY_DIR"
"$zvds" register "$prefix"/lib/zvds/plugins/*.so >/dev/null
"$zvds" plugins --json >"$work/plugins.json"
[ "$(grep -c "\"path\": \"$prefix/lib/zvds/plugins/libdso_.*\", \"loads\": true" "$work/plugins.json")" = 5 ] ||
  { cat "$work/plugins.json"; fail "not all five installed plug-ins registered and loading"; }
"$zvds" unregister "$prefix"/lib/zvds/plugins/*.so >/dev/null
"$zvds" plugins --json >"$work/plugins.json"
! grep -q '"path"' "$work/plugins.json" || { cat "$work/plugins.json"; fail "unregister left entries"; }
echo "installed tree in order"
