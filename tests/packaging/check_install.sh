#!/bin/sh
# Installs the build into a temporary prefix and uses it as a user would: the
# installed files and nothing else (no test plug-in), the plug-ins without a
# soname, `zvds --version`, `zvds demo` with the simulator from its installed
# place, short names found in lib/zvds/plugins/ by every command (probe,
# doctor, plugins, scan, read), registration of the installed plug-ins, and a
# manual page that lists every command of --help.
# The plug-ins expected are those of the build's family list (families.tsv).
# Usage: check_install.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

# Short names and file names of the family list.
families=$(awk -F '\t' 'NR > 1 { print $1 }' "$build/families.tsv")
files=$(awk -F '\t' 'NR > 1 { print $3 }' "$build/families.tsv")
[ -n "$families" ] || fail "no family in $build/families.tsv"
{
  echo bin/zvds
  echo lib/zvds/libzvds_prologix.so
  echo lib/zvds/libzvds_visa_sim.so
  echo lib/zvds/libzvds_visa_trace.so
  [ -e "$build/bin/libzvds_pyvisa.so" ] && echo lib/zvds/libzvds_pyvisa.so
  for f in $files; do echo "lib/zvds/plugins/$f"; done
  echo share/doc/zvds/README.md
  echo share/doc/zvds/changelog.gz
  echo share/doc/zvds/copyright
  echo share/man/man1/zvds.1.gz
} | LC_ALL=C sort >"$work/expected"
(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/actual"
diff -u "$work/expected" "$work/actual" || fail "installed files differ from the list"

for f in $files; do
  if readelf -d "$prefix/lib/zvds/plugins/$f" | grep -q SONAME; then
    fail "$f has a soname"
  fi
done
gzip -t "$prefix/share/man/man1/zvds.1.gz" "$prefix/share/doc/zvds/changelog.gz"

zvds=$prefix/bin/zvds
[ "$("$zvds" --version)" = "zvds $version" ] || fail "zvds --version says '$("$zvds" --version)'"

# From a folder of its own, away from the build tree.
cd "$work"
"$zvds" demo --out "$work/demo" >"$work/demo.log" 2>&1 || { cat "$work/demo.log"; fail "zvds demo"; }
# The files of the build's own demo, a CSV file and a plot for each
# instrument, some for every family.
"$build/bin/zvds" demo --out "$work/build-demo" >"$work/build-demo.log" 2>&1 ||
  { cat "$work/build-demo.log"; fail "zvds demo from the build"; }
(cd "$work/build-demo" && ls) >"$work/build-demo.files"
(cd "$work/demo" && ls) >"$work/demo.files"
diff -u "$work/build-demo.files" "$work/demo.files" || fail "the installed demo wrote other files"
for csv in "$work"/demo/*.csv; do
  [ -s "$csv" ] && [ -s "${csv%.csv}.svg" ] || fail "demo wrote no pair of files for $csv"
done

# Each short name finds its installed plug-in, at an address the demo read.
for p in $families; do
  set -- "$work/demo/$p"-*.csv
  [ -s "$1" ] || fail "demo wrote no $p files"
  address=$(basename "$1" .csv)
  address=${address#"$p"-}
  file=$(awk -F '\t' -v p="$p" '$1 == p { print $3 }' "$build/families.tsv")
  "$zvds" probe "$p" "$address" --sim --json >"$work/probe.json"
  grep -q "\"file\": \"$prefix/lib/zvds/plugins/$file\"" "$work/probe.json" ||
    { cat "$work/probe.json"; fail "the short name $p did not find the installed plug-in"; }
done

if [ -e "$build/bin/libzvds_pyvisa.so" ]; then
  "$zvds" doctor --visa pyvisa >"$work/doctor.txt" || true
  grep -q "^VISA library (--visa pyvisa): $prefix/lib/zvds/libzvds_pyvisa.so$" "$work/doctor.txt" ||
    { cat "$work/doctor.txt"; fail "zvds doctor did not find the installed libzvds_pyvisa.so"; }
fi

# The adapter library from its installed place (no adapter named: doctor says so).
ZVDS_PROLOGIX= "$zvds" doctor --visa prologix >"$work/doctor.txt" || true
grep -q "^VISA library (--visa prologix): $prefix/lib/zvds/libzvds_prologix.so$" "$work/doctor.txt" ||
  { cat "$work/doctor.txt"; fail "zvds doctor did not find the installed libzvds_prologix.so"; }

export ZVDS_REGISTRY_DIR="$work/registry"
mkdir "$ZVDS_REGISTRY_DIR"

# doctor, plugins and scan find the same installed plug-ins.
"$zvds" doctor --sim >"$work/doctor.txt" || { cat "$work/doctor.txt"; fail "zvds doctor --sim"; }
"$zvds" plugins >"$work/plugins.txt" || { cat "$work/plugins.txt"; fail "zvds plugins"; }
for f in $files; do
  grep -A1 " $prefix/lib/zvds/plugins/$f\$" "$work/doctor.txt" | grep -q '^    loads$' ||
    { cat "$work/doctor.txt"; fail "zvds doctor did not find the installed $f, or it does not load"; }
  grep -q "$prefix/lib/zvds/plugins/$f  (loads)$" "$work/plugins.txt" ||
    { cat "$work/plugins.txt"; fail "zvds plugins did not list the installed $f as loading"; }
done
"$zvds" scan --sim >"$work/scan.txt" 2>&1 || { cat "$work/scan.txt"; fail "zvds scan --sim"; }
if grep -q "no plug-in identifies it" "$work/scan.txt"; then
  cat "$work/scan.txt"
  fail "zvds scan --sim left bench instruments unidentified"
fi
for p in $families; do
  grep -q "  $p  " "$work/scan.txt" || { cat "$work/scan.txt"; fail "zvds scan --sim found no $p"; }
done

# --all on the first family's first demo address keeps what it read.
first=$(echo "$families" | head -n 1)
set -- "$work/demo/$first"-*.csv
address=$(basename "$1" .csv)
address=${address#"$first"-}
"$zvds" read "$first" "$address" --all --sim -o "$work/all.csv" 2>"$work/all.err" ||
  { cat "$work/all.err"; fail "zvds read $first $address --all --sim"; }
[ "$(grep -vc '^#' "$work/all.csv")" -gt 1 ] || fail "--all wrote no capture"

# The manual page lists every command that --help lists.
gzip -dc "$prefix/share/man/man1/zvds.1.gz" >"$work/zvds.1"
commands=$("$zvds" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$commands" ] || fail "zvds --help lists no command"
for c in $commands; do
  grep -q "^\.SS \"zvds $c" "$work/zvds.1" || fail "the manual page does not describe zvds $c"
done

"$zvds" register "$prefix"/lib/zvds/plugins/*.so >/dev/null
"$zvds" plugins --json >"$work/plugins.json"
registered=$(sed -n '/"registered"/,$p' "$work/plugins.json")
for f in $files; do
  echo "$registered" | grep -q "\"path\": \"$prefix/lib/zvds/plugins/$f\", \"loads\": true" ||
    { cat "$work/plugins.json"; fail "the installed $f is not registered, or does not load"; }
done
"$zvds" unregister "$prefix"/lib/zvds/plugins/*.so >/dev/null
"$zvds" plugins --json >"$work/plugins.json"
! sed -n '/"registered"/,$p' "$work/plugins.json" | grep -q '"path"' ||
  { cat "$work/plugins.json"; fail "unregister left entries"; }
echo "installed tree in order"
