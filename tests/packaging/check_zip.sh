#!/bin/sh
# Builds the Windows zip with cpack and checks it: the plug-ins of the build's
# family list (families.tsv) and zvds.exe at the top with INSTALL.txt, the
# simulated VISA32.dll alone in simulator/ with its note, the adapter's
# VISA32.dll alone in prologix/ (INSTALL.txt says how to use it), nothing
# else; every DLL and the tool carry a version resource (company, product,
# description, versions, original file name) and the plug-ins their message
# table.
# Usage: check_zip.sh OBJDUMP BUILD_DIR VERSION
set -eu
objdump=$1
build=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G ZIP"; }
set -- "$work"/zvds-"$version"-*.zip
[ -f "$1" ] || { ls "$work"; fail "no zip"; }
zip=$1

echo "== $(basename "$zip")"
cmake -E tar tf "$zip" | tee "$work/listing"
grep -v '/$' "$work/listing" | LC_ALL=C sort >"$work/actual"
plugins=$(awk -F '\t' 'NR > 1 { print $3 }' "$build/families.tsv")
[ -n "$plugins" ] || fail "no family in $build/families.tsv"
{
  echo INSTALL.txt
  for p in $plugins; do echo "$p"; done
  echo prologix/VISA32.dll
  echo simulator/README.txt
  echo simulator/VISA32.dll
  echo zvds.exe
} | LC_ALL=C sort >"$work/expected"
diff -u "$work/expected" "$work/actual" || fail "zip entries differ from the list"

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
grep -q regsvr32 "$work/unpacked/INSTALL.txt" && grep -q 'reg query' "$work/unpacked/INSTALL.txt" ||
  fail "INSTALL.txt lacks the regsvr32 steps or the reg query check"
grep -q 'Never' "$work/unpacked/simulator/README.txt" || fail "no warning beside the simulator"
grep -q 'prologix\\VISA32.dll' "$work/unpacked/INSTALL.txt" && grep -q 'ZVDS_PROLOGIX' "$work/unpacked/INSTALL.txt" ||
  fail "INSTALL.txt does not say how to use prologix\\VISA32.dll"

# The toolchain's objdump: the file has a resource section at all.
has_resources() {
  "$objdump" -p "$1" | grep -q 'Resource Directory \[\.rsrc\]'
}
# The resources' texts are UTF-16: VS_VERSION_INFO heads the version
# resource, its keys and values follow one another.
utf16_strings() {
  strings -a -el "$1"
}
# The value after a key among the file's UTF-16 strings, as VERSIONINFO keeps them.
version_value() {
  utf16_strings "$1" | awk -v key="$2" 'found { print; exit } $0 == key { found = 1 }'
}
for file in $plugins zvds.exe simulator/VISA32.dll prologix/VISA32.dll; do
  name=${file##*/}
  path=$work/unpacked/$file
  has_resources "$path" || fail "$name has no resources"
  utf16_strings "$path" | grep -qx VS_VERSION_INFO || fail "$name has no version resource"
  for pair in "CompanyName=Morvane" "FileVersion=$version" "ProductVersion=$version" \
      "OriginalFilename=$name"; do
    key=${pair%%=*}
    [ "$(version_value "$path" "$key")" = "${pair#*=}" ] ||
      fail "$name: $key is '$(version_value "$path" "$key")', not '${pair#*=}'"
  done
  for key in ProductName FileDescription; do
    [ -n "$(version_value "$path" "$key")" ] || fail "$name: no $key"
  done
  echo "$name: $(version_value "$path" FileDescription), $(version_value "$path" FileVersion)"
done
for p in $plugins; do
  utf16_strings "$work/unpacked/$p" | grep -q 'Unable to open instrument in device %s\.' ||
    fail "$p lost its message table"
done
echo "zip in order"
